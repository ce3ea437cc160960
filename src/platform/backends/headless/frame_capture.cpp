// Writing a frame's calls as pictures and a JSON listing into a folder.
#include "platform/backends/headless/frame_capture.h"

#include <cerrno>
#include <optional>

#include "platform/base/output_file.h"
#include "platform/base/system_files.h"
#include "platform/engine/program_state.h"
#include "platform/formats/png_writer.h"
#include "platform/views/frame_calls.h"
#include "platform/views/frame_replay.h"

namespace stackel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether name is of the form of pattern, where '#' stands for one digit or more.
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() != '#') {
    return !name.empty() && name.front() == pattern.front() && Matches(pattern.substr(1), name.substr(1));
  }
  for (std::size_t digits = 1; digits <= name.size() && IsDigit(name[digits - 1]); ++digits) {
    if (Matches(pattern.substr(1), name.substr(digits))) return true;
  }
  return false;
}

// The files of a capture: those it has written whole so far are removed again unless it
// finishes. A file is counted only once it has taken its name, so a failure leaves a file that
// the capture had not yet replaced as it was.
class CaptureFiles {
 public:
  explicit CaptureFiles(std::string dir) : dir_(std::move(dir)) {
    const int made = os::MakeFolder(dir_);
    if (made == 0) {
      madeDir_ = true;
    } else if (made != EEXIST) {
      FailWrite(dir_, made);
    } else {
      const std::optional<os::FileInfo> info = os::InfoAt(dir_);
      if (!info || info->kind != os::FileInfo::Kind::Directory) FailWrite(dir_, ENOTDIR);
    }
  }
  ~CaptureFiles() {
    if (finished_) return;
    for (const std::string& path : written_) os::RemoveFile(path);
    if (madeDir_) os::RemoveEmptyFolder(dir_);
  }
  CaptureFiles(const CaptureFiles&) = delete;
  CaptureFiles& operator=(const CaptureFiles&) = delete;

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  // The file at path is whole and has its name.
  void Written(const std::string& path) { written_.push_back(path); }
  void Finished() { finished_ = true; }

 private:
  std::string dir_;
  std::vector<std::string> written_;
  bool madeDir_ = false;
  bool finished_ = false;
};

}  // namespace

bool CaptureMayWrite(std::string_view name) {
  constexpr std::string_view kPartial = ".partial";
  if (name.ends_with(kPartial)) name.remove_suffix(kPartial.size());
  for (std::string_view pattern : kCaptureFileNames) {
    if (Matches(pattern, name)) return true;
  }
  return false;
}

void WriteCapture(const std::string& dir, int flip, const Image& frame, const FrameRecord& record,
                  TextRenderer& text, const CaptureAsked& asked) {
  // The edits are checked against the frame before any file is made.
  const EditedFrame edited = ApplyEdits(record, asked.edits);
  const FrameRecord& drawn = edited.record;
  CaptureFiles files(dir);
  auto writePicture = [&files](const std::string& name, const Image& picture) {
    const std::string path = files.PathOf(name);
    WritePng(path, picture);
    files.Written(path);
  };
  auto writeText = [&files](const std::string& name, const std::string& contents) {
    const std::string path = files.PathOf(name);
    FinishedFile file(path);
    file.Write(contents.data(), contents.size());
    file.Commit();
    files.Written(path);
  };
  FrameReplay replay(drawn, frame.width, frame.height, text);
  for (std::size_t i = 0; i < drawn.calls.size(); ++i) {
    const PixelRect changed = drawn.calls[i].kind == DrawCall::Kind::Text ? replay.Changed(i) : PixelRect{};
    Image picture = replay.After(i + 1);
    OutlineCall(picture, drawn, i, changed);
    writePicture(CallPictureName(i + 1, drawn.calls.size()), picture);
  }
  writeText("calls.json", CallsJson(flip, frame, record, asked.edits));
  if (!asked.edits.empty()) writePicture("edited.png", replay.After(drawn.calls.size()));
  if (!asked.pixels.empty()) {
    const PixelHistories histories(edited, frame.width, frame.height, text);
    for (const auto& [x, y] : asked.pixels)
      writeText(PixelFileName(x, y), PixelHistoryJson(histories.At(x, y)));
  }
  if (record.scene.state) {
    // The scene's state as it stood when the flip was presented.
    writeText("state.json", StateJson(*record.scene.state, record.stateValues));
  }
  files.Finished();
}

}  // namespace stackel
