// The program's graphics and sound object model: a root object that creates a display
// object and a sound object; surfaces in a flipping chain and off screen, loaded from bitmap
// files, with colour keys, keyed stretching blits, fills and text; sound buffers made from
// WAV files with play, volume and pan. Records, flags and constants carry the values the
// program passes. Every call is traced (trace.h) and reaches the backend through Runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/pixels.h"
#include "platform/engine/call_site.h"
#include "platform/engine/handles_and_arrays.h"
#include "platform/engine/runtime.h"
#include "platform/raster/blit.h"

namespace stackel {

// Cooperative levels.
constexpr std::int32_t DDSCL_FULLSCREEN = 1;
constexpr std::int32_t DDSCL_ALLOWREBOOT = 2;
constexpr std::int32_t DDSCL_NORMAL = 8;
constexpr std::int32_t DDSCL_EXCLUSIVE = 16;
constexpr std::int32_t DSSCL_NORMAL = 1;
// Display mode flags.
constexpr std::int32_t DDSDM_DEFAULT = 0;
// Surface description flags.
constexpr std::int32_t DDSD_CAPS = 1;
constexpr std::int32_t DDSD_HEIGHT = 2;
constexpr std::int32_t DDSD_WIDTH = 4;
constexpr std::int32_t DDSD_BACKBUFFERCOUNT = 32;
// Surface capabilities.
constexpr std::int32_t DDSCAPS_BACKBUFFER = 4;
constexpr std::int32_t DDSCAPS_COMPLEX = 8;
constexpr std::int32_t DDSCAPS_FLIP = 16;
constexpr std::int32_t DDSCAPS_OFFSCREENPLAIN = 64;
constexpr std::int32_t DDSCAPS_PRIMARYSURFACE = 512;
// Colour keys, blits and flips.
constexpr std::int32_t DDCKEY_SRCBLT = 8;
constexpr std::int32_t DDBLT_KEYSRC = 32768;
constexpr std::int32_t DDBLT_WAIT = 16777216;
constexpr std::int32_t DDFLIP_WAIT = 1;
// Blit status values (returned, never examined by the program).
constexpr std::int32_t DD_OK = 0;
constexpr std::int32_t DDERR_INVALIDRECT = static_cast<std::int32_t>(0x88760096u);
// Sound buffer flags.
constexpr std::int32_t DSBCAPS_STATIC = 2;
constexpr std::int32_t DSBCAPS_CTRLFREQUENCY = 32;
constexpr std::int32_t DSBCAPS_CTRLPAN = 64;
constexpr std::int32_t DSBCAPS_CTRLVOLUME = 128;
constexpr std::int32_t DSBPLAY_DEFAULT = 0;
constexpr std::int32_t DSBPLAY_LOOPING = 1;
constexpr std::int16_t WAVE_FORMAT_PCM = 1;

// The program's own rectangle, as it writes it; the engine and the blitter take it as a
// PixelRect, through ToPixelRect alone.
struct RECT {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
PixelRect ToPixelRect(const RECT& r);

struct DDSCAPS2 {
  std::int32_t dwCaps = 0;
};

struct DDSURFACEDESC2 {
  std::int32_t dwFlags = 0;
  DDSCAPS2 ddsCaps;
  std::int32_t dwBackBufferCount = 0;
  std::int32_t dwWidth = 0;
  std::int32_t dwHeight = 0;
};

struct DDCOLORKEY {
  std::int32_t low = 0;
  std::int32_t high = 0;
};

struct DSBUFFERDESC {
  std::int32_t lFlags = 0;
};

struct WAVEFORMATEX {
  Int16 nFormatTag;
  Int16 nChannels;
  Int32 lSamplesPerSec;
  Int32 lAvgBytesPerSec;
  Int16 nBlockAlign;
  Int16 nBitsPerSample;
};

// The font object (the program keeps one, TextFont): its properties are only written, and
// keep their values until written again. A new object has the platform default properties.
struct StdFont {
  std::string Name = "MS Sans Serif";
  double Size = 8;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

class DirectDrawSurface7 {
 public:
  // A new surface. It is let go through Retire when its last handle goes, never deleted
  // straight away: the program may let go of a surface while one of the surface's own
  // operations is still running (a flip that ends the run releases the primary surface),
  // and the surface must outlive that operation.
  static std::shared_ptr<DirectDrawSurface7> Make(Runtime& rt, std::string name, Image pixels);
  DirectDrawSurface7(const DirectDrawSurface7&) = delete;
  DirectDrawSurface7& operator=(const DirectDrawSurface7&) = delete;

  // Writing access to a surface's pixels for as long as the lock lives, with any fill still
  // pending made first. Keyed blits from a locked surface take its pixels as they stand;
  // unlocking forgets the opaque runs worked out from them before, so the next keyed blit
  // works them out anew.
  class PixelLock {
   public:
    explicit PixelLock(DirectDrawSurface7& surface) : surface_(surface) {
      surface_.Settle();
      ++surface_.locks_;
    }
    ~PixelLock() {
      --surface_.locks_;
      surface_.PixelsChanged();
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    Image& pixels() { return surface_.pixels_; }

   private:
    DirectDrawSurface7& surface_;
  };
  PixelLock Lock() { return PixelLock(*this); }

  const std::string& name() const { return name_; }
  const Image& pixels() {
    Settle();
    return pixels_;
  }

  // The surface attached to this one in its flipping chain.
  std::shared_ptr<DirectDrawSurface7> GetAttachedSurface(const DDSCAPS2& caps);
  void SetColorKey(std::int32_t flags, const DDCOLORKEY& key);
  // Not of the old API: tells the learner's views that this surface is a picture of the
  // scene's moving sprite, whose blit they single out among the layers. It changes nothing the
  // program does and writes no trace record.
  void MarkMovingSprite() { movingSprite_ = true; }
  // Copies src's srcRect onto destRect, stretched, leaving out src's key colour with
  // DDBLT_KEYSRC. An invalid rectangle draws nothing and gives DDERR_INVALIDRECT.
  // The drawing calls take the caller's site for the frame's record; the program never
  // passes it.
  std::int32_t Blt(const RECT& destRect, const Handle<DirectDrawSurface7>& src, const RECT& srcRect,
                   std::int32_t flags, CallSite site = CallSite::Here());
  std::int32_t BltColorFill(const RECT& destRect, std::int64_t color, CallSite site = CallSite::Here());
  // Shows the back buffer: this surface's chain swaps its front and back pictures.
  void Flip(const DirectDrawSurface7* overrideSurface, std::int32_t flags);
  void SetFont(const StdFont& font);
  void SetForeColor(std::int64_t color);
  void DrawText(std::int32_t x, std::int32_t y, const std::string& text, bool atCurrentPosition,
                CallSite site = CallSite::Here());

 private:
  Runtime& rt_;
  std::string name_;
  // A colour fill not yet made: it is made when anything reads or draws on the pixels, unless
  // a same-size opaque blit covers all of it first (as the backdrop covers the clear of the
  // back buffer), which makes it unneeded.
  struct PendingFill {
    PixelRect rect;
    Pixel color;
  };
  void Settle();
  // Before the first drawing call of a frame on the back buffer: keeps its picture in the
  // frame's record unless the call fills all of it.
  void NoteFrameStart(bool fillsAll);
  bool Overwrites(const PixelRect& to, const DirectDrawSurface7& source, const PixelRect& from,
                  std::optional<Pixel> key, const OpaqueRuns* runs) const;
  // Whatever changes the pixels or the key drops the opaque runs.
  void PixelsChanged() { opaqueRuns_.reset(); }
  // The runs of the pixels for the source key (which is set), worked out at the first keyed
  // blit from the surface after a change; none while the surface is locked.
  const OpaqueRuns* RunsForKeyedBlit();

  Image pixels_;
  std::optional<Pixel> sourceKey_;
  bool movingSprite_ = false;
  std::optional<OpaqueRuns> opaqueRuns_;
  std::optional<PendingFill> pendingFill_;
  int locks_ = 0;
  FontSpec font_;
  Pixel foreColor_ = 0;
  std::shared_ptr<DirectDrawSurface7> backBuffer_;  // a flipping chain owns its back buffer
  bool isBackBuffer_ = false;                       // its blits go into the frame's record
  int operationsRunning_ = 0;                       // of this surface's own, on the stack
  bool retired_ = false;                            // let go while an operation ran
  friend class DirectDraw7;

  class OperationScope;
  DirectDrawSurface7(Runtime& rt, std::string name, Image pixels);
  // Takes the surface's pixels out of the frame's record, which outlives it.
  ~DirectDrawSurface7();
  // Writes the Release record when the program lets go of the surface, lets go of the back
  // buffer it owns, and deletes it, or leaves that to the operation still running on it.
  static void Retire(DirectDrawSurface7* surface);
};

class DirectDraw7 {
 public:
  explicit DirectDraw7(Runtime& rt) : rt_(rt) {}
  void SetCooperativeLevel(std::int64_t hwnd, std::int32_t flags);
  void SetDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t refresh,
                      std::int32_t flags);
  void RestoreDisplayMode();
  std::shared_ptr<DirectDrawSurface7> CreateSurface(const DDSURFACEDESC2& desc);
  // Loads a bitmap file into a new surface of the description's width and height (a file of
  // another size is scaled to it by the nearest pixel).
  std::shared_ptr<DirectDrawSurface7> CreateSurfaceFromFile(const std::string& path,
                                                            const DDSURFACEDESC2& desc);

 private:
  Runtime& rt_;
  std::int32_t width_ = 0, height_ = 0;  // of the display mode
};

class DirectSoundBuffer {
 public:
  DirectSoundBuffer(Runtime& rt, std::string name, int voice);
  ~DirectSoundBuffer();
  DirectSoundBuffer(const DirectSoundBuffer&) = delete;
  DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

  const std::string& name() const { return name_; }
  int voice() const { return voice_; }
  // Plays once or looping; returns at once. A buffer that is playing is not restarted.
  void Play(std::int32_t flags);
  void SetVolume(std::int32_t hundredthsDb);
  void SetPan(std::int32_t hundredthsDb);

 private:
  Runtime& rt_;
  std::string name_;
  int voice_;
  std::int32_t pan_ = 0;  // as last set, for the backend's word of a start
};

class DirectSound {
 public:
  explicit DirectSound(Runtime& rt) : rt_(rt) {}
  void SetCooperativeLevel(std::int64_t hwnd, std::int32_t flags);
  std::shared_ptr<DirectSoundBuffer> CreateSoundBufferFromFile(const std::string& path,
                                                               const DSBUFFERDESC& desc,
                                                               const WAVEFORMATEX& format);

 private:
  Runtime& rt_;
};

class DirectX7 {
 public:
  explicit DirectX7(Runtime& rt) : rt_(rt) {}
  std::shared_ptr<DirectDraw7> DirectDrawCreate(const std::string& guid);
  std::shared_ptr<DirectSound> DirectSoundCreate(const std::string& guid);
  Runtime& runtime() { return rt_; }

 private:
  Runtime& rt_;
};

}  // namespace stackel
