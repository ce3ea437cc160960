// The babe's skeleton and how each part is drawn. The hips stay where the click region says,
// the upper body leans about the waist, and the limbs follow the joint angles of the pose.
#include "babe_art.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "art_style.h"
#include "facts/babe_layout.h"
#include "sprite_canvas.h"

namespace assets {
namespace {

// BabePicture turns a pose's angles into joint positions once, through Pose, and the drawing
// functions read that Skeleton without changing it. Painting runs from back to front, so each
// later part covers what it overlaps and the call order decides what is visible. Parts above the
// waist follow the lean, the face and hair also follow the head tilt, and the hips only shift
// sideways. HandCentres uses the same Pose, so the positions it reports match the hands that are
// drawn.
constexpr double kTau = 2 * std::numbers::pi;
constexpr double kDegrees = std::numbers::pi / 180;

// The skeleton, in sprite pixels. Her feet stand on the sprite's bottom edge, which the
// program places on the bottom of the screen.
constexpr Point kPelvis{125, 184};
// The waist is the pivot of the lean. Without hip shift it lies at (125, 184 - 38 = 146).
constexpr double kWaistAbovePelvis = 38;
constexpr double kHipJointSpread = 14;
// With both leg angles at 0 an ankle lies at y = 184 + 4 + 74 + 70 = 332, so changing a length
// here moves the feet away from the bottom edge unless kPelvis moves too.
constexpr double kThigh = 74, kShin = 70;
constexpr double kShoulderSpread = 27, kShoulderAboveWaist = 50;
constexpr double kNeckAboveWaist = 64;
constexpr double kHeadRadius = 24;
constexpr double kUpperArm = 56, kForearm = 50, kHandReach = 8, kHandRadius = 7.5;
constexpr double kHipWidth = 30, kKneeWidth = 17, kAnkleWidth = 10;
constexpr double kShoulderWidth = 15, kElbowWidth = 10, kWristWidth = 8;

const Colour kBikini =
    Rgb((stackel::kBikiniBlue >> 16) & 0xFF, (stackel::kBikiniBlue >> 8) & 0xFF, stackel::kBikiniBlue & 0xFF);
// Reads kBikini, so it must stay below it: objects in one file are initialised in order of
// definition.
const Colour kBikiniLight = Mix(kBikini, Rgb(255, 255, 255), 0.35);

Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
// Sine gives x and cosine gives y because 0 degrees means straight down and y grows downwards: 0
// yields (0, length), 90 yields (length, 0). Growing angles turn anticlockwise on screen, the
// opposite of Rotated.
Point Direction(double degrees, double length) {
  return {std::sin(degrees * kDegrees) * length, std::cos(degrees * kDegrees) * length};
}
// Rotates (x, y) clockwise on screen by degrees.
Point Rotated(Point v, double degrees) {
  // For example (0, -64) turned by 90 degrees becomes (64, 0): a point above the pivot moves
  // right, which is why a positive lean goes right.
  const double c = std::cos(degrees * kDegrees), s = std::sin(degrees * kDegrees);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Joint positions are in sprite pixels and angles in degrees. Index 0 is the limb on the left of
// the screen, 1 the one on the right. The hand is the centre of the palm circle, beyond the wrist,
// and the head is the centre of the face.
struct Skeleton {
  Point pelvis, waist, neck, head;
  Point shoulder[2], elbow[2], hand[2];
  Point hip[2], knee[2], ankle[2];
  double upperLean, headAngle;
};

// Works outwards from the pelvis, each joint building on the one before, so hipShift carries the
// whole figure with it. The lean moves the shoulders around the waist but does not turn the arms,
// whose angles are absolute.
Skeleton Pose(const BabePose& p) {
  Skeleton s;
  s.pelvis = {kPelvis.x + p.hipShift, kPelvis.y};
  s.waist = {s.pelvis.x, s.pelvis.y - kWaistAbovePelvis};
  s.upperLean = p.lean;
  s.headAngle = p.lean + p.headTilt;
  s.neck = Add(s.waist, Rotated({0, -kNeckAboveWaist}, p.lean));
  // The head centre sits 22 pixels from the neck point while the face reaches 24, so the face
  // overlaps the end of the neck by 2 pixels and hides the joint.
  s.head = Add(s.neck, Rotated({0, -kHeadRadius + 2}, s.headAngle));
  const double shoulderAngles[2] = {p.leftShoulder, p.rightShoulder};
  const double elbowAngles[2] = {p.leftElbow, p.rightElbow};
  const double hipAngles[2] = {p.leftHip, p.rightHip};
  const double kneeAngles[2] = {p.leftKnee, p.rightKnee};
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? -1 : 1;
    s.shoulder[side] = Add(s.waist, Rotated({sign * kShoulderSpread, -kShoulderAboveWaist}, p.lean));
    s.elbow[side] = Add(s.shoulder[side], Direction(shoulderAngles[side], kUpperArm));
    // The elbow angle adds to the shoulder angle. In pose 0 the left arm has -120 and -40, so the
    // forearm points at -160: almost straight up, slightly to the left.
    const double forearm = shoulderAngles[side] + elbowAngles[side];
    s.hand[side] = Add(s.elbow[side], Direction(forearm, kForearm + kHandReach));
    // Hip joints take no lean, so bending the upper body leaves the legs where they are.
    s.hip[side] = {s.pelvis.x + sign * kHipJointSpread, s.pelvis.y + 4};
    s.knee[side] = Add(s.hip[side], Direction(hipAngles[side], kThigh));
    s.ankle[side] = Add(s.knee[side], Direction(hipAngles[side] + kneeAngles[side], kShin));
  }
  return s;
}

// Limbs are tapered segments with round joints: first every segment in ink, grown by the
// outline, then every segment in skin over it, so that the joints of one limb join without a
// seam.
struct Segment {
  Point from, to;
  // Full widths, halved to radii when filled.
  double widthFrom, widthTo;
};

// Paints two end circles and the four-sided shape between them as separate fills in the current
// colour; overlaps do not show as long as that colour is opaque.
void FillTaperedSegment(cairo_t* cr, const Segment& s, double grow) {
  const double r0 = s.widthFrom / 2 + grow, r1 = s.widthTo / 2 + grow;
  const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
  // The lower bound avoids a division by zero. When both ends coincide the middle shape collapses
  // and the circles alone remain.
  const double length = std::max(std::hypot(dx, dy), 1e-6);
  const double nx = -dy / length, ny = dx / length;
  cairo_arc(cr, s.from.x, s.from.y, r0, 0, kTau);
  cairo_fill(cr);
  cairo_arc(cr, s.to.x, s.to.y, r1, 0, kTau);
  cairo_fill(cr);
  cairo_move_to(cr, s.from.x + nx * r0, s.from.y + ny * r0);
  cairo_line_to(cr, s.to.x + nx * r1, s.to.y + ny * r1);
  cairo_line_to(cr, s.to.x - nx * r1, s.to.y - ny * r1);
  cairo_line_to(cr, s.from.x - nx * r0, s.from.y - ny * r0);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The round line cap set here stays on the context afterwards, so later strokes such as the lashes
// inherit it unless something sets another.
void DrawLimb(cairo_t* cr, const std::vector<Segment>& segments) {
  SetColour(cr, palette::kInk);
  for (const Segment& s : segments) FillTaperedSegment(cr, s, kOutlineWidth);
  SetColour(cr, palette::kSkin);
  for (const Segment& s : segments) FillTaperedSegment(cr, s, 0);
  // A shaded edge on the lower right and a light edge on the upper left give the limb volume.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Segment& s : segments) {
    const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
    const double length = std::hypot(dx, dy);
    // A segment this short has no usable direction to offset the edges along.
    if (length < 1) continue;
    const double nx = -dy / length, ny = dx / length;
    // Picks the side of the segment whose normal points to the lower right. For a limb hanging
    // straight down the normal is (-1, 0), the sum is negative, and side = -1 turns it to the
    // right, where the shade goes.
    const double side = (nx + ny) > 0 ? 1 : -1;
    for (double which : {side, -side}) {
      cairo_move_to(cr, s.from.x + nx * which * s.widthFrom * 0.28,
                    s.from.y + ny * which * s.widthFrom * 0.28);
      cairo_line_to(cr, s.to.x + nx * which * s.widthTo * 0.28, s.to.y + ny * which * s.widthTo * 0.28);
      // This is 0.28 of the average width. On an even limb the stroke therefore covers 0.14 to
      // 0.42 of the width from the middle line, staying inside the edge at 0.5.
      cairo_set_line_width(cr, (s.widthFrom + s.widthTo) * 0.14);
      SetColour(cr, which == side ? palette::kSkinShade : palette::kSkinLight, 0.6);
      cairo_stroke(cr);
    }
  }
}

void DrawArm(cairo_t* cr, const Skeleton& s, int side) {
  // The skeleton stores no wrist, so it is found 50/58 of the way from elbow to hand centre. The
  // palm circle is painted afterwards and covers the end of the forearm.
  const Point wrist = {
      s.elbow[side].x + (s.hand[side].x - s.elbow[side].x) * kForearm / (kForearm + kHandReach),
      s.elbow[side].y + (s.hand[side].y - s.elbow[side].y) * kForearm / (kForearm + kHandReach)};
  DrawLimb(cr, {{s.shoulder[side], s.elbow[side], kShoulderWidth, kElbowWidth},
                {s.elbow[side], wrist, kElbowWidth, kWristWidth}});
  cairo_arc(cr, s.hand[side].x, s.hand[side].y, kHandRadius, 0, kTau);
  FillShadedAndOutline(cr, palette::kSkinLight, palette::kSkin, s.hand[side].x - kHandRadius,
                       s.hand[side].y - kHandRadius, s.hand[side].x + kHandRadius,
                       s.hand[side].y + kHandRadius);
  // The thumb, on the side towards her body.
  const double towardsBody = side == 0 ? 1 : -1;
  // The offset does not turn with the forearm: the thumb stays at the upper inner side of the palm
  // at any arm angle.
  cairo_arc(cr, s.hand[side].x + towardsBody * kHandRadius * 0.8, s.hand[side].y - kHandRadius * 0.5, 3.2, 0,
            kTau);
  FillShadedAndOutline(cr, palette::kSkinLight, palette::kSkin, s.hand[side].x - 3, s.hand[side].y - 8,
                       s.hand[side].x + 3, s.hand[side].y, kFineLineWidth);
}

void DrawLeg(cairo_t* cr, const Skeleton& s, int side) {
  DrawLimb(cr, {{s.hip[side], s.knee[side], kHipWidth, kKneeWidth},
                {s.knee[side], s.ankle[side], kKneeWidth, kAnkleWidth}});
  const double outwards = side == 0 ? -1 : 1;
  // The foot points outwards by a fixed offset, whatever the angle of the shin, so a lifted foot
  // keeps the same shape.
  const Point toe = {s.ankle[side].x + outwards * 11, s.ankle[side].y + 2};
  DrawLimb(cr, {{s.ankle[side], toe, 10, 8}});
}

// A smooth closed outline through the points (Catmull-Rom as cubic Béziers).
void SmoothClosedPath(cairo_t* cr, const std::vector<Point>& p) {
  // Needs at least one point, since p[0] is read unconditionally. It only builds the path; the
  // caller fills or clips it.
  const std::size_t n = p.size();
  cairo_new_sub_path(cr);
  cairo_move_to(cr, p[0].x, p[0].y);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping below zero: for
    // i = 0 it gives the last point.
    const Point& p0 = p[(i + n - 1) % n];
    const Point& p1 = p[i];
    const Point& p2 = p[(i + 1) % n];
    const Point& p3 = p[(i + 2) % n];
    // The tangent at a point is half the distance between its neighbours, and a Bézier handle is a
    // third of the tangent, hence the 6. Neighbouring curves share the tangent, so the outline has
    // no corners.
    cairo_curve_to(cr, p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6, p2.x - (p3.x - p1.x) / 6,
                   p2.y - (p3.y - p1.y) / 6, p2.x, p2.y);
  }
  cairo_close_path(cr);
}

// The upper points lean about the waist and the lower ones stay with the pelvis, so the curve
// between them bends at the waist. The points run up the left side, across the shoulders and back
// down the right; a new one must keep that order or the outline crosses itself.
void TorsoPath(cairo_t* cr, const Skeleton& s) {
  auto upper = [&](double x, double y) { return Add(s.waist, Rotated({x, y}, s.upperLean)); };
  auto lower = [&](double x, double y) { return Point{s.pelvis.x + x, s.pelvis.y + y}; };
  SmoothClosedPath(cr, {lower(-27, 4), upper(-19, 0), upper(-23, -26), upper(-27, -46), upper(-9, -56),
                        upper(9, -56), upper(27, -46), upper(23, -26), upper(19, 0), lower(27, 4),
                        lower(16, 20), lower(0, 24), lower(-16, 20)});
}

void DrawTorso(cairo_t* cr, const Skeleton& s) {
  TorsoPath(cr, s);
  FillShadedAndOutline(cr, palette::kSkinLight, palette::kSkinShade, s.waist.x - 30, s.waist.y - 50,
                       s.waist.x + 34, s.waist.y + 40);
  // The navel.
  cairo_arc(cr, s.waist.x, s.waist.y + 12, 1.8, 0, kTau);
  SetColour(cr, palette::kSkinShade);
  cairo_fill(cr);
}

// The bikini bottoms sit on the hips, which do not lean, so they stay inside the click
// region whatever the pose.
void DrawBikiniBottoms(cairo_t* cr, const Skeleton& s) {
  const Point p = s.pelvis;
  cairo_move_to(cr, p.x - 27, p.y - 3);
  cairo_curve_to(cr, p.x - 10, p.y + 1, p.x + 10, p.y + 1, p.x + 27, p.y - 3);
  cairo_line_to(cr, p.x + 24, p.y + 9);
  cairo_curve_to(cr, p.x + 14, p.y + 13, p.x + 7, p.y + 22, p.x, p.y + 24);
  cairo_curve_to(cr, p.x - 7, p.y + 22, p.x - 14, p.y + 13, p.x - 24, p.y + 9);
  cairo_close_path(cr);
  FillFlatAndOutline(cr, kBikini, kOutlineWidth);
  // The highlight follows the top edge 3 to 4 pixels lower and ends 3 pixels further in at each
  // side.
  cairo_move_to(cr, p.x - 24, p.y + 1);
  cairo_curve_to(cr, p.x - 10, p.y + 4, p.x + 10, p.y + 4, p.x + 24, p.y + 1);
  SetColour(cr, kBikiniLight);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  // Little bows tie the sides.
  for (double side : {-1.0, 1.0}) {
    const double x = p.x + side * 27, y = p.y;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + side * 5, y + 8);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + side * 1, y + 10);
    SetColour(cr, palette::kInk);
    cairo_set_line_width(cr, 3.6);
    // The path is kept for a second, narrower stroke: 3.6 of ink under 1.8 of blue leaves a 0.9
    // pixel outline on each side.
    cairo_stroke_preserve(cr);
    SetColour(cr, kBikini);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
  }
}

void DrawBikiniTop(cairo_t* cr, const Skeleton& s) {
  cairo_save(cr);
  // The clip comes before the change of coordinates because TorsoPath already applies the waist
  // position and the lean; afterwards they would count twice.
  TorsoPath(cr, s);
  cairo_clip(cr);
  cairo_translate(cr, s.waist.x, s.waist.y);
  cairo_rotate(cr, s.upperLean * kDegrees);
  // A bandeau across the chest, gathered in the middle.
  cairo_move_to(cr, -30, -45);
  // The band reaches 30 pixels to each side, wider than the torso, and the clip trims it to the
  // body.
  cairo_curve_to(cr, -16, -40, -6, -41, 0, -38);
  cairo_curve_to(cr, 6, -41, 16, -40, 30, -45);
  cairo_line_to(cr, 30, -27);
  cairo_curve_to(cr, 16, -23, 6, -25, 0, -28);
  cairo_curve_to(cr, -6, -25, -16, -23, -30, -27);
  cairo_close_path(cr);
  FillFlatAndOutline(cr, kBikini, kOutlineWidth);
  cairo_move_to(cr, -24, -38);
  cairo_curve_to(cr, -14, -35, -8, -36, -3, -34);
  cairo_move_to(cr, 24, -38);
  cairo_curve_to(cr, 14, -35, 8, -36, 3, -34);
  SetColour(cr, kBikiniLight);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  // Restoring drops the clip together with the leaned coordinates, so the latter are set up again
  // for the knot.
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, s.waist.x, s.waist.y);
  cairo_rotate(cr, s.upperLean * kDegrees);
  cairo_arc(cr, 0, -33, 4, 0, kTau);
  FillFlatAndOutline(cr, kBikini, kFineLineWidth);
  cairo_restore(cr);
}

// Hair behind the head and shoulders; the tips swing sideways.
void DrawBackHair(cairo_t* cr, const Skeleton& s, const BabePose& p) {
  cairo_save(cr);
  cairo_translate(cr, s.head.x, s.head.y);
  cairo_rotate(cr, s.headAngle * kDegrees);
  const double swing = p.hairSwing;
  // The swing grows towards the tips: none at the crown, 0.4 of it halfway, all of it at the ends.
  // With a swing of 20 the right side moves from 30 to 38 and its tip from 34 to 54.
  SmoothClosedPath(cr, {{0, -31},
                        {22, -24},
                        {30, -4},
                        {30 + swing * 0.4, 24},
                        {34 + swing, 54},
                        {16 + swing, 58},
                        {0, 40},
                        {-16 + swing, 58},
                        {-34 + swing, 54},
                        {-30 + swing * 0.4, 24},
                        {-30, -4},
                        {-22, -24}});
  FillShadedAndOutline(cr, palette::kHair, palette::kHairShade, -30, -30, 30, 58);
  for (double x : {-20.0, -8.0, 8.0, 20.0}) {
    cairo_move_to(cr, x * 1.1, 2);
    cairo_curve_to(cr, x * 1.2, 20, x * 1.3 + swing * 0.5, 36, x * 1.25 + swing, 50);
  }
  SetColour(cr, palette::kHairShade, 0.8);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawNeck(cairo_t* cr, const Skeleton& s) {
  // The neck starts midway between the shoulders, inside the torso, so no gap opens when she
  // leans.
  const Point base = Add(s.waist, Rotated({0, -kShoulderAboveWaist}, s.upperLean));
  DrawLimb(cr, {{base, s.neck, 14, 12}});
}

void DrawEye(cairo_t* cr, double x, double y, const BabePose& p) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The scale applies only while the path is built. The path survives the restore, so the eye is
  // an ellipse 5.75 high from its centre, yet its outline keeps an even width.
  cairo_scale(cr, 1, 1.25);
  cairo_arc(cr, 0, 0, 4.6, 0, kTau);
  cairo_restore(cr);
  FillFlatAndOutline(cr, palette::kEyeWhite, 1.2);
  // At full sideways gaze the iris reaches 1.8 + 3.0 = 4.8 from the centre, just onto the outline
  // of the 4.6 wide eye; a larger gaze or factor would push it out.
  const double ix = x + p.gazeX * 1.8, iy = y + p.gazeY * 2.0;
  cairo_arc(cr, ix, iy, 3.0, 0, kTau);
  SetColour(cr, palette::kEyeIris);
  cairo_fill(cr);
  cairo_arc(cr, ix, iy, 1.4, 0, kTau);
  SetColour(cr, palette::kInk);
  cairo_fill(cr);
  cairo_arc(cr, ix - 1, iy - 1.2, 0.9, 0, kTau);
  SetColour(cr, palette::kEyeWhite);
  cairo_fill(cr);
  // Lashes on the outer corner.
  const double outwards = x < 0 ? -1 : 1;
  // The sign of x tells the eyes apart, since turn is at most 2.5 for a gaze within -1..1 and
  // cannot carry an eye at 8.5 across the middle.
  cairo_move_to(cr, x + outwards * 3.5, y - 4.5);
  cairo_line_to(cr, x + outwards * 6.5, y - 6.5);
  SetColour(cr, palette::kInk);
  cairo_set_line_width(cr, 1.3);
  cairo_stroke(cr);
}

void DrawHead(cairo_t* cr, const Skeleton& s, const BabePose& p) {
  cairo_save(cr);
  cairo_translate(cr, s.head.x, s.head.y);
  cairo_rotate(cr, s.headAngle * kDegrees);
  // The face turns a little towards where she looks.
  const double turn = p.gazeX * 2.5;
  cairo_save(cr);
  cairo_scale(cr, 0.92, 1);
  cairo_arc(cr, 0, 0, kHeadRadius, 0, kTau);
  cairo_restore(cr);
  FillShadedAndOutline(cr, palette::kSkinLight, palette::kSkinShade, -18, -20, 20, 24);
  for (double side : {-1.0, 1.0}) {
    cairo_arc(cr, turn + side * 12, 8, 4.5, 0, kTau);
    SetColour(cr, Rgb(250, 130, 140), 0.35);
    cairo_fill(cr);
  }
  DrawEye(cr, turn - 8.5, -1, p);
  DrawEye(cr, turn + 8.5, -1, p);
  // Smaller y is higher: the brows rise from -9.5 at joy 0 to -12 at joy 1.
  const double brow = -9.5 - p.joy * 2.5;
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, turn + side * 4.5, brow + 1);
    cairo_curve_to(cr, turn + side * 7, brow - 1.5, turn + side * 10, brow - 1.5, turn + side * 12.5,
                   brow + 0.5);
  }
  SetColour(cr, palette::kHairShade);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  cairo_move_to(cr, turn + 0.5, 3);
  cairo_curve_to(cr, turn + 2, 6, turn + 1.5, 7.5, turn - 1, 7.5);
  SetColour(cr, palette::kSkinShade);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // The smile opens with her joy.
  const double open = 1 + p.joy * 5;
  cairo_move_to(cr, turn - 7, 12);
  // The lower lip sinks with open while the upper one stays. In the middle the gap is about 0.4
  // pixels at joy 0 and 4.1 at joy 1.
  cairo_curve_to(cr, turn - 3, 13 + open, turn + 3, 13 + open, turn + 7, 12);
  cairo_curve_to(cr, turn + 3, 13.5, turn - 3, 13.5, turn - 7, 12);
  cairo_close_path(cr);
  // Above 0.45 the mouth counts as open and gets a dark inside; pose 0 (0.5) does, pose 4 (0.3)
  // keeps the lip colour.
  SetColour(cr, p.joy > 0.45 ? Rgb(150, 40, 50) : palette::kLips);
  cairo_fill_preserve(cr);
  SetColour(cr, palette::kLips);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
  // Fringe over the forehead.
  cairo_move_to(cr, -23, 0);
  // The fringe ignores turn, so it stays with the skull while the features slide beneath it.
  cairo_curve_to(cr, -26, -22, -12, -30, 0, -29);
  cairo_curve_to(cr, 14, -30, 27, -22, 23, 0);
  cairo_curve_to(cr, 18, -10, 12, -14, 6, -14);
  cairo_curve_to(cr, 2, -10, -4, -12, -6, -15);
  cairo_curve_to(cr, -12, -13, -18, -10, -23, 0);
  cairo_close_path(cr);
  FillShadedAndOutline(cr, palette::kHair, palette::kHairShade, -20, -30, 20, 0);
  cairo_restore(cr);
}

}  // namespace

// The order follows the arms, not the positions: in pose 6 the left arm's hand ends about 3 pixels
// right of the middle.
std::array<Point, 2> HandCentres(const BabePose& pose) {
  const Skeleton s = Pose(pose);
  return {s.hand[0], s.hand[1]};
}

RgbImage BabePicture(const BabePose& pose) {
  SpriteCanvas canvas(kBabeWidth, kBabeHeight);
  cairo_t* cr = canvas.cr();
  const Skeleton s = Pose(pose);
  DrawBackHair(cr, s, pose);
  DrawLeg(cr, s, 0);
  DrawLeg(cr, s, 1);
  // Drawn over the legs to hide the round tops of the thighs.
  DrawTorso(cr, s);
  DrawBikiniBottoms(cr, s);
  DrawBikiniTop(cr, s);
  DrawNeck(cr, s);
  DrawHead(cr, s, pose);
  // Arms come last so that hands can pass in front of the body and face, as when they are clasped
  // in pose 6.
  DrawArm(cr, s, 0);
  DrawArm(cr, s, 1);
  return canvas.Keyed();
}

}  // namespace assets
