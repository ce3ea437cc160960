// The frame and its sounds in words, for those who cannot see the picture or hear the sound:
// what the picture shows now (the page's description of its canvas) and a short caption for
// each sound as it starts. Read from the frame's record and the sound buffers' names alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/frame_record.h"

namespace stackel::views {

// A title screen is one picture with texts over it (or a black one before it); the scene
// blits its layers.
bool ShowsTitleScreen(const FrameRecord& record);
// What the frame shows: a title screen's texts quoted whole, or the scene with the moving
// sprite's depth and the layers it flies behind, e.g. "The beach scene: the ball at Stackel
// 2, behind the sign and the babe."
std::string DescribeFrame(const FrameRecord& record);

// The caption of a sound buffer that starts playing ("music", "bounce, left"), its pan said
// for the sounds the program pans; empty for a buffer of no known sound.
std::string SoundCaption(const std::string& buffer, std::int32_t panHundredthsDb);

}  // namespace stackel::views
