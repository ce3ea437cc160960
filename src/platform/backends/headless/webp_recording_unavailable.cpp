// No recording, for a build without libwebp (the web and Windows builds): a run asked to record fails at
// the recording's first flip, saying so. Only what the headless backend calls is here.
#include "platform/backends/headless/webp_recording.h"

#include "platform/engine/checked_values.h"

namespace stackel {

struct WebpRecording::Encoder {};

WebpRecording::WebpRecording(std::string path, int width, int height, int refreshHz)
    : path_(std::move(path)), width_(width), height_(height), refreshHz_(refreshHz) {
  throw Failure("--record is not available in the " STACKEL_BUILD_NAME " build");
}

WebpRecording::~WebpRecording() = default;

void WebpRecording::Add(const Image& /*frame*/) {}

void WebpRecording::Write() {}

}  // namespace stackel
