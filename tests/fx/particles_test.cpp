// Particle systems: zero-filled whatever the capacity, the capacity limit, independence of
// systems, and slots that keep integers bit for bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/fatal_error.h"
#include "engine/fx/particles.h"

namespace fs = std::filesystem;

namespace {
bool AllZero(const ParticleSystem& system) {
  for (const ParticleRecord& record : system.records)
    for (const ParticleSlot& slot : record.slots)
      if (slot.AsInt() != 0 || slot.AsFloat() != 0.0f) return false;
  return true;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(ParticleSystem, EveryRecordIsZeroWhateverTheCapacity) {
  for (int32_t capacity : {0, 1, 150, 2000, MaxParticles}) {
    ParticleSystem* system = CreateParticleSystem(capacity);
    EXPECT_EQ(system->capacity, capacity);
    EXPECT_TRUE(AllZero(*system)) << "capacity " << capacity;
    // Record 0 and the last record are ordinary records the scenes may use.
    system->records[0].slots[0] = 1.5f;
    system->records[MaxParticles].slots[13].SetInt(-7);
    EXPECT_EQ(float(system->records[0].slots[0]), 1.5f);
    EXPECT_EQ(system->records[MaxParticles].slots[13].AsInt(), -7);
    FreeParticleSystem(system);
  }
}

TEST(ParticleSystem, TwoSystemsAreIndependent) {
  ParticleSystem* a = CreateParticleSystem(400);
  ParticleSystem* b = CreateParticleSystem(400);
  for (int slot = 0; slot < ParticleSlotCount; ++slot) a->records[1].slots[slot] = 3.25f;
  a->records[1].slots[13].SetInt(123456);
  EXPECT_TRUE(AllZero(*b));
  EXPECT_EQ(a->records[1].slots[13].AsInt(), 123456);
  FreeParticleSystem(a);
  FreeParticleSystem(b);
}

// Integers that a float cannot hold, and bit patterns that are NaNs as floats: a slot that
// passed them through a float would change them.
TEST(ParticleSlot, IntegersAndFloatsRoundTripBitForBit) {
  ParticleRecord record = {};
  for (int32_t value : {0, 1, -1, 16777217, -16777217, INT32_MAX, INT32_MIN, 0x7FC00001,
                        int32_t(0xFF800001u), 101700}) {
    record.slots[13].SetInt(value);
    EXPECT_EQ(record.slots[13].AsInt(), value);
    ParticleRecord copy = record;
    EXPECT_EQ(copy.slots[13].AsInt(), value) << "copied record";
  }
  for (float value : {0.0f, -0.0f, 1e-40f, 3.14159f, -1e30f, INFINITY}) {
    record.slots[0] = value;
    const float back = record.slots[0];
    EXPECT_EQ(std::signbit(back), std::signbit(value));
    EXPECT_EQ(back, value);
  }
  record.slots[1] = 2.0f;
  record.slots[1] += 0.5f;
  record.slots[1] *= 4.0f;
  record.slots[1] -= 1.0f;
  EXPECT_EQ(float(record.slots[1]), 9.0f);
  // Writing one slot leaves its neighbours alone.
  EXPECT_EQ(record.slots[2].AsInt(), 0);
}

// A capacity above the limit stops the program with the particle module's report.
TEST(ParticleSystem, CapacityAboveTheLimitIsFatal) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("cl-particles-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  for (int32_t capacity : {MaxParticles + 1, INT32_MAX}) {
    fs::remove("error.txt");
    EXPECT_EXIT(CreateParticleSystem(capacity), ::testing::ExitedWithCode(FatalErrorExitCode),
                "");
    EXPECT_EQ(ReadFile("error.txt"),
              "Sorry, but the following module had something to say:\r\n\r\nvlmParticle\r\n"
              "Too many Particles initialized\r\n");
  }
  fs::current_path(old);
  fs::remove_all(dir);
}
