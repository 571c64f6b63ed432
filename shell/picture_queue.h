// picture_queue.h — the production's pictures decoded on worker threads while the main
// thread creates the window, shows progress frames and uploads.
//
// Decoding is pure CPU work on one file at a time, so each picture comes out the same
// whichever thread decodes it. The main thread takes the pictures in its own order and turns
// each into a texture (CreateTexture), which keeps the GL calls, the order of uploads and the
// first failure in that order exactly as when every file was decoded on the spot.
#pragma once
#include <string>
#include <vector>

#include "image/texture.h"

// Starts decoding Files, earliest first, on up to Workers threads (at least one). Stops
// and replaces a queue already running. The threads are stopped at process exit as well,
// so a fatal error on the main thread needs no care.
void StartPictureDecoding(const std::vector<std::string>& files, int workers);

// The decoded picture of File: waits for it when it is queued and not done yet, decodes it
// here when it is not queued (or was taken already). Main thread only.
DecodedPicture TakePicture(const std::string& file);

// LoadTexture through the queue: the same texture, the same failures.
TextureObject* LoadQueuedTexture(const std::string& file, int32_t components, bool mipmapped);
// The same without the upload (CreateTextureObject), for a picture whose alpha is built first.
TextureObject* LoadQueuedPicture(const std::string& file, int32_t components, bool mipmapped);

// Lets the workers finish the picture in hand, joins them and drops what nobody took.
void StopPictureDecoding();
