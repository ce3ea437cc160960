// The babe's 22 poses as joint angles of one skeleton. Angles are in degrees; a limb angle of
// 0 hangs straight down, positive turns it towards the right of the screen (90 points right,
// 180 straight up). Shoulder and hip angles are absolute; elbow and knee angles bend the
// lower segment relative to the upper one.
#pragma once

#include <array>

#include "facts/scene_layout.h"

namespace assets {

struct BabePose {
  double lean;                     // upper body about the waist; positive leans right
  double headTilt;                 // head about the neck, on top of the lean
  double gazeX;                    // -1 looks left, 1 right
  double gazeY;                    // -1 looks up, 1 down
  double leftShoulder, leftElbow;  // the arm on the left of the screen
  double rightShoulder, rightElbow;
  double leftHip, leftKnee;
  double rightHip, rightKnee;
  double hipShift;   // sideways sway of the hips in pixels; kept small so the bikini stays put
  double hairSwing;  // sideways swing of the hair tips in pixels
  double joy;        // 0 a calm smile, 1 an open laugh with raised brows
};

constexpr int kBabePoses = stackel::kLastBabePose + 1;

// 0..5 follow the ball from far left to far right; 6..9 grow excited as the ball comes out
// towards the viewer, reaching out in 7..9; 10..16 catch the ball at the right, hold it, lift
// it and throw it up and to the right (the hands meet the ball where the catch draws it);
// 17..21 a little dance with a hair flip.
constexpr std::array<BabePose, kBabePoses> kBabePoseTable = {{
    //  lean  head  gazeX gazeY  lSh   lEl    rSh   rEl   lHip lKnee rHip rKnee shift hair  joy
    {-10, -8, -1.0, -0.4, -120, -40, 45, -80, -6, 2, 6, -2, -2, -6, 0.5},   // 0 far left, pointing
    {-7, -6, -0.8, -0.3, -60, -90, 45, -80, -5, 2, 5, -2, -2, -4, 0.4},     // 1 waving to the left
    {-3, -3, -0.5, -0.1, -14, 8, 45, -80, -4, 2, 5, -2, -1, -2, 0.3},       // 2 hand on hip
    {0, 0, 0.0, 0.0, -12, 10, 12, -10, -4, 2, 4, -2, 0, 0, 0.2},            // 3 facing front
    {4, 4, 0.5, -0.1, -45, 80, 45, 95, -4, 2, 5, -2, 1, 2, 0.3},            // 4 pointing right
    {9, 7, 1.0, -0.3, -45, 80, 110, 70, -4, 2, 6, -2, 2, 5, 0.5},           // 5 far right, waving
    {0, 0, 0.0, 0.2, -30, 122, 30, -122, -4, 2, 4, -2, 0, 0, 0.5},          // 6 hands clasped
    {0, 0, 0.0, 0.3, -40, -100, 40, 100, -5, 2, 5, -2, 0, 0, 0.65},         // 7 reaching out
    {0, -4, 0.0, 0.2, -70, -90, 70, 90, -5, 2, 24, -54, 0, 0, 0.85},        // 8 reaching, one foot up
    {0, 4, 0.0, 0.0, -135, 0, 135, 0, -7, 3, 7, -3, 0, 0, 1.0},             // 9 arms high
    {20, 10, 1.0, 0.8, 28, 51, 7, 82, -6, 2, 8, -3, 3, 6, 0.9},             // 10 the catch
    {16, 8, 1.0, 0.8, 35, 43, 8, 82, -5, 2, 7, -3, 3, 5, 0.8},              // 11 holding it
    {16, 6, 1.0, 0.6, 35, 59, 7, 98, -5, 2, 7, -3, 3, 4, 0.7},              // 12 lifting
    {16, 6, 1.0, 0.6, 40, 55, 3, 100, -5, 2, 7, -3, 3, 4, 0.7},             // 13 holding high
    {14, 2, 1.0, 0.2, 45, 65, 19, 111, -6, 2, 8, -3, 2, 3, 0.8},            // 14 winding up
    {10, -2, 1.0, -0.2, 58, 57, 33, 107, -6, 2, 8, -3, 2, 2, 0.9},          // 15 swinging up
    {8, -6, 1.0, -0.6, 78, 38, 55, 99, -6, 2, 9, -3, 2, 1, 1.0},            // 16 the throw
    {-8, -10, -0.6, 0.0, -150, 20, 45, -80, -14, 18, 6, -2, -3, -14, 0.8},  // 17 dance left
    {0, 8, 0.6, 0.0, -45, 80, 150, -30, -6, 2, 14, -18, 3, 10, 1.0},        // 18 dance right
    {-6, -14, -0.4, -0.5, -165, 50, 165, -50, -5, 2, 5, -2, -2, -20, 0.9},  // 19 hair flip left
    {6, 14, 0.4, -0.5, -165, 50, 165, -50, -5, 2, 5, -2, 2, 20, 0.9},       // 20 hair flip right
    {0, 0, 0.0, 0.0, -45, 80, 155, -30, -4, 2, 4, -2, 0, 0, 1.0},           // 21 a wave to the viewer
}};

}  // namespace assets
