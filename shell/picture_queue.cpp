// picture_queue.cpp — worker threads that decode a list of pictures in order.
#include "shell/picture_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
struct Slot {
  std::string file;
  bool done = false;
  bool taken = false;
  DecodedPicture picture;
};

// Owned by the main thread; the workers only claim slots by number and fill them under the
// lock. Slots never move while workers run: the vector is sized once before they start.
struct Queue {
  std::vector<Slot> slots;
  std::atomic<size_t> next{0};
  std::atomic<bool> stopping{false};
  std::mutex lock;
  std::condition_variable filled;
  std::vector<std::thread> workers;
};

Queue* Active = nullptr;

void Work(Queue* queue) {
  // Fresh pages cost more than decoding into warm ones: each worker keeps its working memory.
  HwlDecodeBuffers buffers;
  for (;;) {
    if (queue->stopping.load()) return;
    const size_t i = queue->next.fetch_add(1);
    if (i >= queue->slots.size()) return;
    DecodedPicture picture = DecodePicture(queue->slots[i].file.c_str(), &buffers);
    {
      std::lock_guard<std::mutex> hold(queue->lock);
      queue->slots[i].picture = std::move(picture);
      queue->slots[i].done = true;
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
  Active->slots.resize(files.size());
  for (size_t i = 0; i < files.size(); ++i) Active->slots[i].file = files[i];
  const int count = workers < 1 ? 1 : workers;
  for (int w = 0; w < count; ++w) Active->workers.emplace_back(Work, Active);
}

DecodedPicture TakePicture(const std::string& file) {
  if (Active) {
    for (Slot& slot : Active->slots) {
      if (slot.file != file || slot.taken) continue;
      std::unique_lock<std::mutex> hold(Active->lock);
      Active->filled.wait(hold, [&] { return slot.done; });
      slot.taken = true;
      return std::move(slot.picture);
    }
  }
  return DecodePicture(file.c_str());
}

TextureObject* LoadQueuedTexture(const std::string& file, int32_t components, bool mipmapped) {
  return CreateTexture(TakePicture(file), components, mipmapped);
}

void StopPictureDecoding() {
  if (!Active) return;
  Active->stopping.store(true);
  for (std::thread& worker : Active->workers) worker.join();
  delete Active;
  Active = nullptr;
}
