#include "capture/demo_scene_walker.h"

#include <cmath>

namespace korvan {
namespace {

constexpr DemoColour kSkin{226, 182, 148};
constexpr DemoColour kHair{72, 48, 32};
constexpr DemoColour kShirt{196, 62, 54};
constexpr DemoColour kTrousers{52, 64, 96};
constexpr DemoColour kShoes{36, 32, 32};
constexpr DemoColour kStripe{240, 232, 210};
constexpr DemoColour kBelt{58, 40, 28};

// Proportions as shares of the walker's height.
constexpr float kLegLength = 0.46f;
constexpr float kArmLength = 0.32f;
constexpr float kLegSwing = 0.42f;  // radians either way
constexpr float kArmSwing = 0.32f;
constexpr float kBob = 0.012f;
// The widest the pose can reach from the hips: a leg at full swing plus its shoe, or the shadow.
constexpr float kReach = 0.27f;

struct Body {
  float hipY;
  float shoulderY;
  float headY;
  float unit;  // the height in pixels
};

Body BodyOf(const DemoWalkerPose& pose) {
  // The body rises a little each time a leg passes under it.
  const float bob = kBob * pose.height * std::fabs(std::cos(pose.stridePhase));
  const float hipY = pose.feetY - kLegLength * pose.height - bob + kBob * pose.height;
  return Body{hipY, hipY - 0.33f * pose.height, hipY - 0.445f * pose.height, pose.height};
}

void PaintLeg(CDemoCanvas& canvas, const DemoWalkerPose& pose, const Body& body, float angle, float shade) {
  const float length = kLegLength * body.unit;
  const DemoPoint hip{pose.centreX, body.hipY};
  const DemoPoint foot{hip.x + std::sin(angle) * length * static_cast<float>(pose.direction),
                       hip.y + std::cos(angle) * length};
  canvas.FillCapsule(hip, foot, 0.042f * body.unit, Scaled(kTrousers, shade));
  const float toe = 0.05f * body.unit * static_cast<float>(pose.direction);
  canvas.FillCapsule({foot.x - toe * 0.3f, foot.y}, {foot.x + toe, foot.y + 0.004f * body.unit},
                     0.022f * body.unit, Scaled(kShoes, shade));
}

void PaintArm(CDemoCanvas& canvas, const DemoWalkerPose& pose, const Body& body, float angle, float shade) {
  const float length = kArmLength * body.unit;
  const DemoPoint shoulder{pose.centreX, body.shoulderY + 0.02f * body.unit};
  const DemoPoint hand{shoulder.x + std::sin(angle) * length * static_cast<float>(pose.direction),
                       shoulder.y + std::cos(angle) * length};
  canvas.FillCapsule(shoulder, hand, 0.03f * body.unit, Scaled(kShirt, shade * 0.92f));
  canvas.FillEllipse(hand, 0.026f * body.unit, 0.03f * body.unit, Scaled(kSkin, shade));
}

}  // namespace

void PaintDemoWalker(CDemoCanvas& canvas, const DemoWalkerPose& pose) {
  const Body body = BodyOf(pose);
  const float u = body.unit;
  const float swing = std::sin(pose.stridePhase);

  canvas.ShadeEllipse({pose.centreX, pose.feetY + 0.008f * u}, 0.2f * u, 0.03f * u, 0.45f, 0.7f);
  // Far limbs first and a little darker, then the body, then the near limbs.
  PaintArm(canvas, pose, body, kArmSwing * swing, 0.75f);
  PaintLeg(canvas, pose, body, -kLegSwing * swing, 0.75f);
  const DemoPoint neck{pose.centreX, body.shoulderY - 0.03f * u};
  canvas.FillCapsule({pose.centreX, body.hipY - 0.01f * u}, {pose.centreX, body.shoulderY + 0.04f * u}, 0.085f * u,
                     kTrousers);
  const float torsoRadius = 0.09f * u;
  const float torsoTop = body.shoulderY + 0.045f * u;
  const float torsoBottom = body.hipY - 0.06f * u;
  canvas.FillCapsule({pose.centreX, torsoBottom}, {pose.centreX, torsoTop}, torsoRadius, kShirt);
  // A checked shirt. A flat colour would let a block inside the body look unchanged from one
  // picture to the next, and a detector soon takes such a block for background; real cloth has
  // a pattern that moves with the person.
  for (float x = pose.centreX - torsoRadius * 0.8f; x < pose.centreX + torsoRadius * 0.85f; x += 0.04f * u) {
    canvas.FillCapsule({x, torsoTop - 0.02f * u}, {x, torsoBottom + 0.05f * u}, 0.008f * u, Scaled(kShirt, 0.55f));
  }
  for (float y = torsoTop + 0.02f * u; y < torsoBottom + 0.05f * u; y += 0.05f * u) {
    canvas.FillCapsule({pose.centreX - torsoRadius * 0.82f, y}, {pose.centreX + torsoRadius * 0.82f, y}, 0.011f * u,
                       kStripe);
  }
  canvas.FillRect(pose.centreX - torsoRadius * 0.95f, body.hipY - 0.035f * u, pose.centreX + torsoRadius * 0.95f,
                  body.hipY - 0.012f * u, kBelt);
  canvas.FillRect(pose.centreX - 0.012f * u, body.hipY - 0.033f * u, pose.centreX + 0.012f * u,
                  body.hipY - 0.014f * u, {200, 170, 90});
  canvas.FillCapsule(neck, {pose.centreX, body.shoulderY}, 0.03f * u, Scaled(kSkin, 0.9f));
  PaintLeg(canvas, pose, body, kLegSwing * swing, 1.0f);

  const float dir = static_cast<float>(pose.direction);
  const DemoPoint head{pose.centreX + 0.01f * u * dir, body.headY};
  canvas.FillEllipse(head, 0.058f * u, 0.066f * u, kSkin);
  canvas.FillEllipse({head.x - 0.012f * u * dir, head.y - 0.024f * u}, 0.056f * u, 0.044f * u, kHair);
  canvas.FillEllipse({head.x + 0.03f * u * dir, head.y - 0.004f * u}, 0.007f * u, 0.007f * u, Scaled(kSkin, 0.3f));
  PaintArm(canvas, pose, body, -kArmSwing * swing, 1.0f);
}

DemoRect DemoWalkerBounds(const DemoWalkerPose& pose) {
  const Body body = BodyOf(pose);
  const float u = body.unit;
  return DemoRect{static_cast<int>(std::floor(pose.centreX - kReach * u)) - 2,
                  static_cast<int>(std::floor(body.headY - 0.07f * u)) - 2,
                  static_cast<int>(std::ceil(pose.centreX + kReach * u)) + 2,
                  static_cast<int>(std::ceil(pose.feetY + 0.04f * u)) + 2};
}

}  // namespace korvan
