// The graphics and sound objects over the shared pieces of the platform layer: each call is
// traced here, once for every backend, then done with the blitter, the loaders, the text
// renderer and the mixer, and shown or heard through the backend.
#include "platform/engine/directx.h"

#include <filesystem>

#include "platform/engine/file_arrival.h"
#include "platform/formats/bmp.h"
#include "platform/formats/wav.h"

namespace stackel {
namespace {

// Objects are named in the trace by the base name of the file they were made from.
std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A surface no larger than this is made from a description; larger ones are a failure
// rather than an allocation the machine cannot give.
constexpr std::int32_t kMaxSurfaceSide = 16384;

}  // namespace

// The edges pass through unchanged: right and bottom are exclusive, so a full 640 x 480 picture is
// 0, 0, 640, 480.
PixelRect ToPixelRect(const RECT& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// ---------------------------------------------------------------- DirectDrawSurface7

DirectDrawSurface7::DirectDrawSurface7(Runtime& rt, std::string name, Image pixels)
    : rt_(rt), name_(std::move(name)), pixels_(std::move(pixels)) {}

// Blt stores the address of a source's pixels_ in the frame record, so the record is told before
// this picture is destroyed.
DirectDrawSurface7::~DirectDrawSurface7() { rt_.frameRecord().Forget(pixels_); }

// The handle's deleter is Retire, not a plain delete: the last handle may be dropped while one of
// the surface's own operations is still running, and then the object has to outlive it.
std::shared_ptr<DirectDrawSurface7> DirectDrawSurface7::Make(Runtime& rt, std::string name, Image pixels) {
  return {new DirectDrawSurface7(rt, std::move(name), std::move(pixels)), &DirectDrawSurface7::Retire};
}

// Marks one of the surface's own operations as running, and deletes the surface when the
// last one ends after the program let go of it, however the operation ends.
class DirectDrawSurface7::OperationScope {
 public:
  explicit OperationScope(DirectDrawSurface7& surface) : surface_(surface) { ++surface_.operationsRunning_; }
  ~OperationScope() {
    // The count lets scopes nest: only the outermost one can delete. The surface is gone after
    // this, so a scope must be declared before any local whose destructor touches the surface.
    if (--surface_.operationsRunning_ == 0 && surface_.retired_) delete &surface_;
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  DirectDrawSurface7& surface_;
};

// Runs when the last handle goes. The back buffer is let go at once, even if the front lives on
// until its operation ends, so code that runs after such a release must not use backBuffer_.
void DirectDrawSurface7::Retire(DirectDrawSurface7* surface) {
  surface->rt_.trace().Add("Release").Str("object", surface->name_);
  surface->backBuffer_.reset();
  if (surface->operationsRunning_ > 0) {
    surface->retired_ = true;
  } else {
    delete surface;
  }
}

std::shared_ptr<DirectDrawSurface7> DirectDrawSurface7::GetAttachedSurface(const DDSCAPS2& caps) {
  rt_.trace().Add("GetAttachedSurface").Int("caps", caps.dwCaps);
  if (!(caps.dwCaps & DDSCAPS_BACKBUFFER) || !backBuffer_) {
    throw Failure("GetAttachedSurface: " + name_ + " has no attached back buffer");
  }
  // The caller shares ownership, so the back buffer can outlive the front surface that made it.
  return backBuffer_;
}

void DirectDrawSurface7::SetColorKey(std::int32_t flags, const DDCOLORKEY& key) {
  rt_.trace()
      .Add("SetColorKey")
      .Str("surface", name_)
      .Int("flags", flags)
      .Int("low", key.low)
      .Int("high", key.high);
  // Other flags are traced and otherwise ignored.
  if (flags & DDCKEY_SRCBLT) {
    if (key.low != key.high) throw Failure("SetColorKey: colour ranges are not supported");
    // The key is kept in the pixel layout so that it compares directly with the picture: packed
    // 255 (pure red) becomes 0x00FF0000.
    sourceKey_ = PixelFromColor(key.low);
    // The runs cached by RunsForKeyedBlit depend on the key as much as on the pixels, so a new key
    // counts as a change of the picture.
    PixelsChanged();
  }
}

// Builds the opaque runs on the first keyed blit and reuses them for later ones. The caller must
// have checked that a source key is set, and must have called Settle, or the runs would describe
// the pixels from before a pending fill. While locks_ is above zero it gives null, and Blt
// compares with the key itself.
const OpaqueRuns* DirectDrawSurface7::RunsForKeyedBlit() {
  if (locks_ > 0) return nullptr;
  if (!opaqueRuns_) opaqueRuns_.emplace(pixels_, *sourceKey_);
  return &*opaqueRuns_;
}

// Keeps a copy of the back buffer as it stood before the frame's first recorded call. An empty
// call list is what marks that moment, so this must run before the caller appends its own call. A
// first call that fills the whole picture makes the old content irrelevant, and the copy is
// skipped.
void DirectDrawSurface7::NoteFrameStart(bool fillsAll) {
  FrameRecord& record = rt_.frameRecord();
  if (!record.calls.empty() || fillsAll) return;
  Settle();
  record.start = pixels_;
}

std::int32_t DirectDrawSurface7::Blt(const RECT& destRect, const Handle<DirectDrawSurface7>& src,
                                     const RECT& srcRect, std::int32_t flags, CallSite site) {
  DirectDrawSurface7& source = src.Get();
  rt_.trace()
      .Add("Blt")
      .Rect("dst", ToPixelRect(destRect))
      .Str("src", source.name_)
      .Rect("srect", ToPixelRect(srcRect))
      .Int("flags", flags);
  if (isBackBuffer_) NoteFrameStart(false);
  std::optional<Pixel> key;
  // With DDBLT_KEYSRC but no key set on the source, key stays empty and the blit copies every
  // pixel.
  if (flags & DDBLT_KEYSRC) key = source.sourceKey_;
  // Comes before the runs are built, since they are read from the source's pixels. When a surface
  // is blitted onto itself, this also makes its own pending fill.
  source.Settle();
  // A blit within one surface gets no runs: they would describe pixels that this same blit is
  // changing.
  const OpaqueRuns* runs = key && &source != this ? source.RunsForKeyedBlit() : nullptr;
  const PixelRect to = ToPixelRect(destRect);
  const PixelRect from = ToPixelRect(srcRect);
  // A fill that the blit hides completely is dropped instead of made. Clearing a 640 x 480 buffer
  // and then copying an unkeyed 640 x 480 background over it costs only the copy. This has to be
  // decided before Settle, which would make the fill.
  if (pendingFill_ && Overwrites(to, source, from, key, runs)) pendingFill_.reset();
  Settle();
  PixelsChanged();
  const bool drawn = runs != nullptr ? Blit(pixels_, to, source.pixels_, from, *runs)
                                     : Blit(pixels_, to, source.pixels_, from, key);
  // Only drawing on the back buffer is recorded. A blit refused for its rectangles is recorded
  // too, with drawn false.
  if (isBackBuffer_) {
    FrameRecord& record = rt_.frameRecord();
    record.blits.push_back(
        BlitRecord{source.name_, &source.pixels_, to, from, drawn, key, source.movingSprite_});
    DrawCall& call = record.calls.emplace_back();
    call.site = site;
    // An index rather than a pointer, so it still names the right record after blits grows.
    call.blit = record.blits.size() - 1;
    call.flags = flags;
    call.keyed = (flags & DDBLT_KEYSRC) != 0;
  }
  return drawn ? DD_OK : DDERR_INVALIDRECT;
}

std::int32_t DirectDrawSurface7::BltColorFill(const RECT& destRect, std::int64_t color, CallSite site) {
  rt_.trace().Add("BltColorFill").Rect("rect", ToPixelRect(destRect)).Int("color", color);
  const PixelRect rect = ToPixelRect(destRect);
  // Fills are not clipped: a rectangle reaching outside the picture draws nothing and returns
  // DDERR_INVALIDRECT, though the back buffer still records the call with drawn false.
  const bool inside = RectInside(rect, pixels_);
  if (isBackBuffer_) {
    NoteFrameStart(inside && rect.left == 0 && rect.top == 0 && rect.right == pixels_.width &&
                   rect.bottom == pixels_.height);
    DrawCall& call = rt_.frameRecord().calls.emplace_back();
    call.kind = DrawCall::Kind::Fill;
    call.site = site;
    call.rect = rect;
    call.drawn = inside;
    call.color = color;
  }
  if (!inside) return DDERR_INVALIDRECT;
  // Only one fill can be pending, so an earlier one is made before this one takes its place.
  Settle();
  PixelsChanged();
  if (backBuffer_) {
    // The front of a flipping chain is the picture shown, which the backend may read at any
    // time: its fills are made at once.
    Fill(pixels_, rect, PixelFromColor(color));
  } else {
    // Held back until something needs the pixels, which gives a following Blt the chance to cover
    // it and save the work.
    pendingFill_ = PendingFill{rect, PixelFromColor(color)};
  }
  return DD_OK;
}

// Makes the pending fill, if there is one. Whatever reads pixels_ or draws on them must call this
// first, or the fill would be missing or would land on top of later drawing.
void DirectDrawSurface7::Settle() {
  if (!pendingFill_) return;
  Fill(pixels_, pendingFill_->rect, pendingFill_->color);
  pendingFill_.reset();
}

// Whether the blit will draw an opaque pixel on every pixel of the pending fill.
bool DirectDrawSurface7::Overwrites(const PixelRect& to, const DirectDrawSurface7& source,
                                    const PixelRect& from, std::optional<Pixel> key,
                                    const OpaqueRuns* runs) const {
  // Needs a pending fill; Blt checks for one before asking.
  const PixelRect& fill = pendingFill_->rect;
  const bool sameSize =
      to.right - to.left == from.right - from.left && to.bottom - to.top == from.bottom - from.top;
  // Scaled blits, blits from the surface itself and rectangles reaching outside either picture
  // answer false, as does a fill not wholly within the destination. A false answer only means that
  // the fill is made.
  if (&source == this || !sameSize || !RectInside(to, pixels_) || !RectInside(from, source.pixels_) ||
      fill.left < to.left || fill.top < to.top || fill.right > to.right || fill.bottom > to.bottom) {
    return false;
  }
  // The part of the source that lands on the fill. With a fill of 10, 20, 30, 40, a destination
  // starting at 0, 0 and a source rectangle starting at 50, 60, it is 60, 80, 80, 100.
  const PixelRect under{fill.left - to.left + from.left, fill.top - to.top + from.top,
                        fill.right - to.left + from.left, fill.bottom - to.top + from.top};
  // An unkeyed blit covers everything. A keyed one covers the fill only if the runs show no
  // transparent pixel there; without runs that is unknown, so the answer is false.
  return !key || (runs != nullptr && runs->Fits(source.pixels_) && runs->Covers(under));
}

void DirectDrawSurface7::Flip(const DirectDrawSurface7* overrideSurface, std::int32_t flags) {
  // The flip that ends the run releases this surface before it returns.
  OperationScope running(*this);
  if (!backBuffer_) throw Failure("Flip: " + name_ + " is not a flipping surface");
  if (overrideSurface && overrideSurface != backBuffer_.get()) {
    throw Failure("Flip: the override surface is not in the chain");
  }
  // The chain's front and back pictures trade places; the new front is shown.
  Settle();
  // A pending fill belongs to the surface object and does not move with the pixels, so it must be
  // made before the swap or it would land on the other picture.
  backBuffer_->Settle();
  PixelsChanged();
  backBuffer_->PixelsChanged();
  // The pictures change places without copying pixels. The back buffer now holds the picture shown
  // before, not a blank one, which is why NoteFrameStart may have to copy it.
  std::swap(pixels_, backBuffer_->pixels_);
  // Must stay the last step: the program may release the surface during this call, leaving
  // backBuffer_ empty. The scope above then deletes the surface, also when an exception ends the
  // call.
  rt_.Flip(pixels_, flags);
}

void DirectDrawSurface7::SetFont(const StdFont& font) {
  rt_.trace()
      .Add("SetFont")
      .Str("Name", font.Name)
      .Num("Size", font.Size)
      .Bool("Bold", font.Bold)
      .Bool("Italic", font.Italic)
      .Bool("Underline", font.Underline);
  font_ = FontSpec{font.Name, font.Size, font.Bold, font.Italic, font.Underline};
}

void DirectDrawSurface7::SetForeColor(std::int64_t color) {
  rt_.trace().Add("SetForeColor").Int("color", color);
  // Only the low 24 bits survive the conversion. DrawText turns the pixel back into the packed
  // form for the record, so text and fill calls hold colours in the same packing.
  foreColor_ = PixelFromColor(color);
}

void DirectDrawSurface7::DrawText(std::int32_t x, std::int32_t y, const std::string& text,
                                  bool atCurrentPosition, CallSite site) {
  rt_.trace().Add("DrawText").Int("x", x).Int("y", y).Str("text", text);
  if (atCurrentPosition) throw Failure("DrawText: drawing at the current position is not supported");
  if (isBackBuffer_) {
    NoteFrameStart(false);
    DrawCall& call = rt_.frameRecord().calls.emplace_back();
    call.kind = DrawCall::Kind::Text;
    call.site = site;
    call.color = ColorFromPixel(foreColor_);
    call.x = x;
    call.y = y;
    call.text = text;
    call.font = font_;
  }
  // Text leaves most pixels around its letters untouched, so a pending fill is always made first
  // and never dropped as in Blt.
  Settle();
  PixelsChanged();
  rt_.text().Draw(pixels_, x, y, text, font_, foreColor_);
}

// ---------------------------------------------------------------- DirectDraw7

void DirectDraw7::SetCooperativeLevel(std::int64_t /*hwnd*/, std::int32_t flags) {
  rt_.trace().Add("SetCooperativeLevel").Str("on", "DDraw").Int("flags", flags);
}

void DirectDraw7::SetDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t refresh,
                                 std::int32_t flags) {
  rt_.trace()
      .Add("SetDisplayMode")
      .Int("w", w)
      .Int("h", h)
      .Int("bpp", bpp)
      .Int("refresh", refresh)
      .Int("flags", flags);
  // Checked before the backend is asked for anything, so a refused mode leaves the display as it
  // was.
  if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
    throw Failure("SetDisplayMode: no display mode of " + std::to_string(w) + " x " + std::to_string(h));
  }
  // A refresh of 0 asks for the mode's usual rate, which the options may change.
  int rate = refresh > 0 ? refresh : rt_.options().refresh;
  rt_.backend().TakeDisplay(w, h, rate);
  // Stored only once the display has been taken: CreateSurface sizes both pictures from these, and
  // reads a width of 0 as no mode set.
  width_ = w;
  height_ = h;
}

void DirectDraw7::RestoreDisplayMode() {
  rt_.trace().Add("RestoreDisplayMode");
  rt_.backend().RestoreDisplay();
}

std::shared_ptr<DirectDrawSurface7> DirectDraw7::CreateSurface(const DDSURFACEDESC2& desc) {
  rt_.trace()
      .Add("CreateSurface")
      .Int("flags", desc.dwFlags)
      .Int("caps", desc.ddsCaps.dwCaps)
      .Int("backbuffers", desc.dwBackBufferCount);
  // The caps field counts only when dwFlags says that it is filled in.
  bool primary = (desc.dwFlags & DDSD_CAPS) && (desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  if (!primary || !(desc.ddsCaps.dwCaps & DDSCAPS_FLIP) || desc.dwBackBufferCount != 1) {
    throw Failure("CreateSurface: only a primary surface with one back buffer is supported");
  }
  if (width_ == 0) throw Failure("CreateSurface: the display mode has not been set");
  auto front = DirectDrawSurface7::Make(rt_, "Primary", Image(width_, height_));
  // The front owns the back buffer and the back buffer holds no handle to the front, so there is
  // no cycle to keep either alive.
  front->backBuffer_ = DirectDrawSurface7::Make(rt_, "BackBuffer", Image(width_, height_));
  // This mark is what makes Blt, BltColorFill and DrawText write to the frame record.
  front->backBuffer_->isBackBuffer_ = true;
  return front;
}

std::shared_ptr<DirectDrawSurface7> DirectDraw7::CreateSurfaceFromFile(const std::string& path,
                                                                       const DDSURFACEDESC2& desc) {
  std::string name = BaseName(path);
  rt_.trace()
      .Add("CreateSurfaceFromFile")
      .Str("file", name)
      .Int("w", desc.dwWidth)
      .Int("h", desc.dwHeight)
      .Int("flags", desc.dwFlags)
      .Int("caps", desc.ddsCaps.dwCaps);
  // Both flags are needed. With only one of them the size is ignored and the picture keeps the
  // file's own.
  bool sized = (desc.dwFlags & DDSD_WIDTH) && (desc.dwFlags & DDSD_HEIGHT);
  if (sized && (desc.dwWidth <= 0 || desc.dwHeight <= 0 || desc.dwWidth > kMaxSurfaceSide ||
                desc.dwHeight > kMaxSurfaceSide)) {
    throw Failure("cannot load " + name + ": no surface of " + std::to_string(desc.dwWidth) + " x " +
                  std::to_string(desc.dwHeight));
  }
  AwaitFile(path);
  Image picture = LoadBmpFile(path);
  // The requested size wins over the file's: a 100 x 50 picture asked for as 200 x 50 is stretched
  // to twice its width.
  if (sized && (picture.width != desc.dwWidth || picture.height != desc.dwHeight)) {
    picture = ScaleNearest(picture, desc.dwWidth, desc.dwHeight);
  }
  return DirectDrawSurface7::Make(rt_, name, std::move(picture));
}

// ---------------------------------------------------------------- sound

DirectSoundBuffer::DirectSoundBuffer(Runtime& rt, std::string name, int voice)
    : rt_(rt), name_(std::move(name)), voice_(voice) {}

DirectSoundBuffer::~DirectSoundBuffer() {
  rt_.trace().Add("Release").Str("object", name_);
  // The voice number is this buffer's only tie to the mixer, and it is given up here. Mixer state
  // may change only between LockSound and UnlockSound, so the change goes through WithSound.
  rt_.WithSound([&](Mixer& m) { m.Remove(voice_); });
}

void DirectSoundBuffer::Play(std::int32_t flags) {
  rt_.trace().Add("Play").Str("buffer", name_).Int("flags", flags);
  bool starts = false;
  rt_.WithSound([&](Mixer& m) {
    // Asked before Play, and within the same WithSound call, because afterwards the voice would
    // count as playing. A buffer that is already playing is therefore not reported to the backend
    // again.
    starts = !m.IsPlaying(voice_);
    m.Play(voice_, (flags & DSBPLAY_LOOPING) != 0);
  });
  if (starts) rt_.backend().SoundStarted(name_, pan_);
}

void DirectSoundBuffer::SetVolume(std::int32_t hundredthsDb) {
  rt_.trace().Add("SetVolume").Str("buffer", name_).Int("volume", hundredthsDb);
  // Volume only attenuates: 0 is full volume and -10000 is 100 dB down. The call is traced before
  // the check, so a refused value still shows in the trace.
  if (hundredthsDb < -10000 || hundredthsDb > 0)
    throw Failure("SetVolume: " + std::to_string(hundredthsDb) + " is out of range");
  rt_.WithSound([&](Mixer& m) { m.SetVolume(voice_, hundredthsDb); });
}

void DirectSoundBuffer::SetPan(std::int32_t hundredthsDb) {
  rt_.trace().Add("SetPan").Str("buffer", name_).Int("pan", hundredthsDb);
  if (hundredthsDb < -10000 || hundredthsDb > 10000)
    throw Failure("SetPan: " + std::to_string(hundredthsDb) + " is out of range");
  // Kept here as well as in the mixer, because Play passes it to the backend when the sound
  // starts.
  pan_ = hundredthsDb;
  rt_.WithSound([&](Mixer& m) { m.SetPan(voice_, hundredthsDb); });
}

void DirectSound::SetCooperativeLevel(std::int64_t /*hwnd*/, std::int32_t flags) {
  rt_.trace().Add("SetCooperativeLevel").Str("on", "DSound").Int("flags", flags);
}

std::shared_ptr<DirectSoundBuffer> DirectSound::CreateSoundBufferFromFile(const std::string& path,
                                                                          const DSBUFFERDESC& desc,
                                                                          const WAVEFORMATEX& /*format*/) {
  std::string name = BaseName(path);
  rt_.trace().Add("CreateSoundBufferFromFile").Str("file", name).Int("flags", desc.lFlags);
  // The buffer takes its format from the file; the mixer converts it.
  PcmSound sound = LoadWavFile(path);
  int voice = 0;
  // The samples move into the mixer, and the voice number it returns is all that the buffer keeps
  // of them.
  rt_.WithSound([&](Mixer& m) { voice = m.Add(std::move(sound)); });
  return std::make_shared<DirectSoundBuffer>(rt_, name, voice);
}

// ---------------------------------------------------------------- DirectX7

std::shared_ptr<DirectDraw7> DirectX7::DirectDrawCreate(const std::string& guid) {
  rt_.trace().Add("DirectDrawCreate");
  if (!guid.empty()) throw Failure("DirectDrawCreate: only the default display driver exists");
  return std::make_shared<DirectDraw7>(rt_);
}

std::shared_ptr<DirectSound> DirectX7::DirectSoundCreate(const std::string& guid) {
  rt_.trace().Add("DirectSoundCreate");
  if (!guid.empty()) throw Failure("DirectSoundCreate: only the default sound device exists");
  // The output starts before any buffer exists; voices are added to the mixer later, while it may
  // already be running.
  rt_.backend().StartSound(rt_.mixer());
  return std::make_shared<DirectSound>(rt_);
}

}  // namespace stackel
