// The animated WebP recording through libwebp's animation encoder.
#include "platform/backends/headless/webp_recording.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/base/output_file.h"
#include "platform/engine/checked_values.h"

namespace stackel {
namespace {

// Lossy quality and effort: at 75 the sky's gradient and the ink outlines stay clean, and
// four seconds of the scene at 60 frames a second take about 400 KB. The slowest method
// saves a few percent and takes some 17 ms a frame.
constexpr float kQuality = 75.0f;
constexpr int kMethod = 6;

}  // namespace

struct WebpRecording::Encoder {
  WebPAnimEncoder* anim = nullptr;
  WebPConfig config{};
  ~Encoder() {
    if (anim != nullptr) WebPAnimEncoderDelete(anim);
  }
};

WebpRecording::WebpRecording(std::string path, int width, int height, int refreshHz)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      refreshHz_(refreshHz),
      encoder_(std::make_unique<Encoder>()) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config)) {
    throw Failure("cannot record " + path_ + ": libwebp does not match its headers");
  }
  encoder_->config.quality = kQuality;
  encoder_->config.method = kMethod;
  encoder_->anim = WebPAnimEncoderNew(width, height, &options);
  if (encoder_->anim == nullptr) throw Failure("cannot record " + path_ + ": cannot start the encoder");
}

WebpRecording::~WebpRecording() = default;

void WebpRecording::Add(const Image& frame) {
  if (frame.width != width_ || frame.height != height_) {
    throw Failure("cannot record " + path_ + ": a frame of " + std::to_string(frame.width) + "x" +
                  std::to_string(frame.height) + " in a recording of " + std::to_string(width_) + "x" +
                  std::to_string(height_));
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture))
    throw Failure("cannot record " + path_ + ": libwebp does not match its headers");
  picture.use_argb = 1;
  picture.width = width_;
  picture.height = height_;
  // Pixels are 0x00RRGGBB words: in memory, on this little-endian machine, B, G, R, unused.
  bool imported = WebPPictureImportBGRX(&picture, reinterpret_cast<const std::uint8_t*>(frame.pixels.data()),
                                        width_ * static_cast<int>(sizeof(Pixel))) != 0;
  bool added =
      imported && WebPAnimEncoderAdd(encoder_->anim, &picture, StartMs(frames_), &encoder_->config) != 0;
  WebPPictureFree(&picture);
  if (!added) throw Failure("cannot record " + path_ + ": " + WebPAnimEncoderGetError(encoder_->anim));
  ++frames_;
}

int WebpRecording::StartMs(int index) const {
  return static_cast<int>(static_cast<std::int64_t>(index) * 1000 / refreshHz_);
}

void WebpRecording::Write() {
  const int end = StartMs(frames_);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(encoder_->anim, nullptr, end, nullptr) ||
      !WebPAnimEncoderAssemble(encoder_->anim, &data)) {
    throw Failure("cannot write " + path_ + ": " + WebPAnimEncoderGetError(encoder_->anim));
  }
  // Whole or absent, as every finished file: written beside its name, then renamed.
  struct AssembledData {
    WebPData data;
    ~AssembledData() { WebPDataClear(&data); }
  } assembled{data};
  FinishedFile file(path_);
  file.Write(assembled.data.bytes, assembled.data.size);
  file.Commit();
}

}  // namespace stackel
