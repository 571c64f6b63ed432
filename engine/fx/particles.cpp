// particles.cpp — creation and release of particle systems.
#include "engine/fx/particles.h"

#include "engine/fatal_error.h"

// Hands out particle pools from the heap, each owned by the caller until FreeParticleSystem.
ParticleSystem* CreateParticleSystem(int32_t capacity) {
  if (capacity > MaxParticles) FatalError("vlmParticle", "Too many Particles initialized");
  // The empty braces zero all 5001 records, 280,056 bytes at 56 each.
  ParticleSystem* system = new ParticleSystem{};
  system->capacity = capacity;
  return system;
}

void FreeParticleSystem(ParticleSystem* system) { delete system; }
