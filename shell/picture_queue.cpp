// picture_queue.cpp — worker threads that decode a list of pictures in order.
#include "shell/picture_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <thread>

namespace {
enum SlotState : int { Unclaimed, Claimed, Done };

struct Slot {
  std::string file;
  std::atomic<int> state{Unclaimed};
  bool taken = false;  // main thread only
  DecodedPicture picture;
};

// Owned by the main thread; the workers claim slots and fill them. Slots never move while
// workers run: the array is sized once before they start.
struct Queue {
  std::unique_ptr<Slot[]> slots;
  size_t count = 0;
  std::atomic<size_t> next{0};
  std::atomic<bool> stopping{false};
  std::mutex lock;
  std::condition_variable filled;
  std::vector<std::thread> workers;
  HwlDecodeBuffers mainBuffers;  // for the pictures the main thread decodes itself
};

Queue* Active = nullptr;

// A slot is decoded by whoever claims it first: a worker, or the main thread when it needs
// the picture before any worker got to it (it then never sleeps waiting for a worker to be
// scheduled, which on a busy machine costs more than the decoding).
bool Claim(Slot& slot) {
  int expected = Unclaimed;
  return slot.state.compare_exchange_strong(expected, Claimed);
}

void Work(Queue* queue) {
  // Fresh pages cost more than decoding into warm ones: each worker keeps its working memory.
  HwlDecodeBuffers buffers;
  for (;;) {
    if (queue->stopping.load()) return;
    const size_t i = queue->next.fetch_add(1);
    if (i >= queue->count) return;
    Slot& slot = queue->slots[i];
    if (!Claim(slot)) continue;
    DecodedPicture picture = DecodePicture(slot.file.c_str(), &buffers);
    {
      std::lock_guard<std::mutex> hold(queue->lock);
      slot.picture = std::move(picture);
      slot.state.store(Done);
    }
    queue->filled.notify_all();
  }
}

void StopAtExit() { StopPictureDecoding(); }
}  // namespace

void StartPictureDecoding(const std::vector<std::string>& files, int workers) {
  static const bool registered = std::atexit(StopAtExit) == 0;
  (void)registered;
  StopPictureDecoding();
  Active = new Queue();
  Active->count = files.size();
  Active->slots.reset(new Slot[files.size()]);
  for (size_t i = 0; i < files.size(); ++i) Active->slots[i].file = files[i];
  const int count = workers < 1 ? 1 : workers;
  for (int w = 0; w < count; ++w) Active->workers.emplace_back(Work, Active);
}

DecodedPicture TakePicture(const std::string& file) {
  if (Active) {
    for (size_t i = 0; i < Active->count; ++i) {
      Slot& slot = Active->slots[i];
      if (slot.file != file || slot.taken) continue;
      slot.taken = true;
      if (Claim(slot)) return DecodePicture(file.c_str(), &Active->mainBuffers);
      std::unique_lock<std::mutex> hold(Active->lock);
      Active->filled.wait(hold, [&] { return slot.state.load() == Done; });
      return std::move(slot.picture);
    }
  }
  return DecodePicture(file.c_str());
}

TextureObject* LoadQueuedTexture(const std::string& file, int32_t components, bool mipmapped) {
  return CreateTexture(TakePicture(file), components, mipmapped);
}

TextureObject* LoadQueuedPicture(const std::string& file, int32_t components, bool mipmapped) {
  return CreateTextureObject(TakePicture(file), components, mipmapped);
}

void StopPictureDecoding() {
  if (!Active) return;
  Active->stopping.store(true);
  for (std::thread& worker : Active->workers) worker.join();
  delete Active;
  Active = nullptr;
}
