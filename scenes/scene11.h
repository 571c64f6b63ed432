// scene11.h — the spiked star's pulse and the flare stream's rules, open to inspection.
//
// The phases and widths are written only by Scene11Start and Scene11Update (once per frame,
// after the buffer swap) and read by Scene11Render.
#pragma once
#include <cstdint>

#include "engine/fx/particles.h"

// Phases of the waist and the shoulder, in degrees. The waist's phase climbs to 1275 and stays;
// the shoulder's keeps cycling.
extern double SpikePhaseA, SpikePhaseB;
// Half widths of the spike's square at height 2 (the waist A) and at height 4.5 (the
// shoulder B).
extern double SpikeWaist, SpikeShoulder;
// The spike's four heights along +z: the open base square, the waist, the shoulder, the tip.
extern double SpikeHeights[4];

// One frame's step of a phase: climbs by 2 degrees, skips from just above 320 to 620 further
// on, and stops at 1275. A wrapping phase that has reached 1275 restarts at 1.0 instead of
// stepping.
double StepSpikePhase(double phase, bool wraps);

// A flare starting over at the stream's far end x = 20 (or, at set-up, anywhere in [20, 60)):
// new height, depth, sideways signs and speed.
void RespawnFlare(ParticleRecord& flare, bool initial);
