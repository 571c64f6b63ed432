// particles.h — fixed pools of particle records that the scenes fill, move and draw themselves.
#pragma once
#include <cstdint>
#include <cstring>

// Capacities above this are refused; every system holds one record more (record 0 included).
constexpr int32_t MaxParticles = 5000;
constexpr int ParticleRecordCount = MaxParticles + 1;
constexpr int ParticleSlotCount = 14;

// One four-byte slot: a float by default, or a signed 32-bit integer where a scene keeps one
// (slot 13 holds a time offset in ms). The bits are stored as they are and read back through
// memcpy, so a slot may be written as one kind and read as the other without undefined
// behaviour, and an integer never passes through a float conversion. All-zero bits read as
// 0.0 and as 0.
struct ParticleSlot {
  uint32_t bits;

  operator float() const { return AsFloat(); }
  ParticleSlot& operator=(float value) {
    SetFloat(value);
    return *this;
  }
  ParticleSlot& operator+=(float value) { return *this = AsFloat() + value; }
  ParticleSlot& operator-=(float value) { return *this = AsFloat() - value; }
  ParticleSlot& operator*=(float value) { return *this = AsFloat() * value; }

  float AsFloat() const {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  int32_t AsInt() const {
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void SetFloat(float value) { std::memcpy(&bits, &value, sizeof bits); }
  void SetInt(int32_t value) { std::memcpy(&bits, &value, sizeof bits); }
};

// Slots 0-2 are a position in every scene; the rest mean what each scene says.
struct ParticleRecord {
  ParticleSlot slots[ParticleSlotCount];
};

struct ParticleSystem {
  int32_t capacity;  // what was asked for; the record count never depends on it
  ParticleRecord records[ParticleRecordCount];
};

static_assert(sizeof(ParticleSlot) == 4, "a slot is four bytes");
static_assert(sizeof(ParticleRecord) == 56, "a record is 14 four-byte slots");

// A zero-filled system: every slot of every record reads 0, records past the capacity too.
// A capacity above MaxParticles is fatal under "vlmParticle".
ParticleSystem* CreateParticleSystem(int32_t capacity);
void FreeParticleSystem(ParticleSystem* system);  // accepts null
