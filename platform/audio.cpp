// audio.cpp — the SDL2 side of the sound device.
#include "platform/audio.h"

#include <SDL.h>

#include <chrono>

namespace {
// Written by PlatformOpenAudio and PlatformCloseAudio on the main thread; the callback only
// reads fill and user, which stay fixed while the device is open.
SDL_AudioDeviceID device = 0;
int deviceBufferFrames = 0;
int deviceChannels = 0;
PlatformAudioFill deviceFill = nullptr;
void* deviceUser = nullptr;

void SdlCallback(void*, Uint8* stream, int length) {
  int frames = length / int(sizeof(float)) / deviceChannels;
  deviceFill(deviceUser, reinterpret_cast<float*>(stream), frames);
}
}  // namespace

bool PlatformOpenAudio(int rate, int channels, int bufferFrames, PlatformAudioFill fill,
                       void* user) {
  if (device != 0) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want = {};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(channels);
  want.samples = Uint16(bufferFrames);
  want.callback = SdlCallback;
  SDL_AudioSpec have = {};
  deviceFill = fill;
  deviceUser = user;
  deviceChannels = channels;
  // No changes allowed: SDL converts to the hardware's format, so the callback always sees
  // exactly the frames asked for.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  deviceBufferFrames = have.samples;
  return true;
}

int PlatformAudioBufferFrames() { return device != 0 ? deviceBufferFrames : 0; }

void PlatformStartAudio() {
  if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void PlatformCloseAudio() {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = 0;
  deviceBufferFrames = 0;
}

void PlatformSilenceAudio() {
  // SDL calls the callback under the device's lock, and pausing takes that lock.
  if (device != 0) SDL_PauseAudioDevice(device, 1);
}

int64_t PlatformAudioMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
