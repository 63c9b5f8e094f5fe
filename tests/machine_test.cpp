// The machine's mouse hardware queue: nothing the user presses is dropped, moves are folded.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "program/mouse/mouse.h"
#include "tests/test_support.h"

namespace {

using Queue = std::vector<std::tuple<int, int, uint16_t>>;

Queue Queued() {
  Queue queue;
  for (const pc::MouseEvent& e : pc::TheMachine().mouseEvents)
    queue.emplace_back(e.x, e.y, e.buttons);
  return queue;
}

class MouseQueueTest : public test::MachineTest {};

// A program busy for as long as the user likes: every click waits for it, in order, each at its
// own place, however many there are.
TEST_F(MouseQueueTest, ClicksQueuedWhileTheProgramIsBusyAreNeverDropped) {
  ASSERT_TRUE(MouseReset());
  constexpr int kClicks = 10000;
  auto point = [](int i) { return std::make_pair(1 + i % 600, 1 + (i * 7) % 470); };
  for (int i = 0; i < kClicks; ++i) {
    const auto [x, y] = point(i);
    for (int step = 5; step >= 0; --step)
      pc::PushMouseEvent(pc::TheMachine(), {x + step, y, 0});  // moving there
    const uint16_t button = static_cast<uint16_t>(1 << (i % 3));
    pc::PushMouseEvent(pc::TheMachine(), {x, y, button});
    pc::PushMouseEvent(pc::TheMachine(), {x + 1, y + 1, button});  // a move with the button held
    pc::PushMouseEvent(pc::TheMachine(), {x + 2, y + 2, 0});
  }
  // The moves fold: the moves between two button changes leave one state, so each click queues
  // four (the move there, the press, the move held, the release).
  EXPECT_EQ(pc::TheMachine().mouseEvents.size(), static_cast<size_t>(4 * kClicks));
  for (int i = 0; i < kClicks; ++i) {
    int16_t x, y;
    uint16_t buttons;
    MouseWaitClick(x, y, buttons);
    const auto [wantX, wantY] = point(i);
    ASSERT_EQ(std::make_tuple(x, y, buttons),
              std::make_tuple(static_cast<int16_t>(wantX), static_cast<int16_t>(wantY),
                              static_cast<uint16_t>(1 << (i % 3))))
        << "click " << i;
  }
  EXPECT_EQ(pc::TheMachine().mouseEvents.size(), 2u);  // the last click's move and release
}

TEST_F(MouseQueueTest, MovesFoldIntoTheNewestPositionAndAChangeKeepsItsOwn) {
  pc::TheMachine().mouse.buttons = 0;
  for (int x = 0; x < 1000; ++x) pc::PushMouseEvent(pc::TheMachine(), {x, 10, 0});
  EXPECT_EQ(Queued(), (Queue{{999, 10, 0}}));
  pc::PushMouseEvent(pc::TheMachine(), {20, 30, 1});  // a press
  for (int x = 0; x < 100; ++x) pc::PushMouseEvent(pc::TheMachine(), {x, 40, 1});
  pc::PushMouseEvent(pc::TheMachine(), {50, 60, 0});  // a release
  pc::PushMouseEvent(pc::TheMachine(), {70, 80, 0});
  pc::PushMouseEvent(pc::TheMachine(), {90, 100, 0});
  EXPECT_EQ(Queued(), (Queue{{999, 10, 0}, {20, 30, 1}, {99, 40, 1}, {50, 60, 0}, {90, 100, 0}}));
}

TEST_F(MouseQueueTest, AMoveRightAfterAPolledChangeIsNotFoldedIntoIt) {
  pc::TheMachine().mouse.buttons = 1;               // the driver has seen the press
  pc::PushMouseEvent(pc::TheMachine(), {5, 5, 0});  // the release
  pc::PushMouseEvent(pc::TheMachine(), {6, 6, 0});
  pc::PushMouseEvent(pc::TheMachine(), {7, 7, 0});
  EXPECT_EQ(Queued(), (Queue{{5, 5, 0}, {7, 7, 0}}));
}

}  // namespace
