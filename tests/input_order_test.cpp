// The order of input: sequences of presses, releases, keys, the window's acts and a close, taken
// by a program that waits as the editor (the mouse) or the menu (keys) does, traced in the order
// they took effect.
#include "hosts/window/input_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/runtime.h"

namespace {

using pc::Awaited;
using pc::InputOrder;
using pc::WindowAct;

std::string ActName(WindowAct::Kind kind) {
  switch (kind) {
    case WindowAct::Kind::kUndo:
      return "undo";
    case WindowAct::Kind::kRedo:
      return "redo";
    case WindowAct::Kind::kScreenshot:
      return "shot";
    case WindowAct::Kind::kFullscreen:
      return "full";
    case WindowAct::Kind::kClose:
      return "close";
  }
  return "?";
}

// Feeds a step the window received: "press X" and "release X" (the left button at x = X),
// "move X", "key C", or an act by its name.
// `held` is the button as the steps so far left it.
void Feed(InputOrder& order, const std::string& step, uint16_t& held) {
  const auto space = step.find(' ');
  const std::string what = step.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
  if (what == "press" || what == "release" || what == "move") {
    if (what != "move") held = what == "press" ? 1 : 0;
    order.Mouse(pc::MouseEvent{std::stoi(rest), 7, held});
    return;
  }
  if (what == "key") {
    order.Keys({static_cast<uint8_t>(rest[0])});
    return;
  }
  for (const auto kind :
       {WindowAct::Kind::kUndo, WindowAct::Kind::kRedo, WindowAct::Kind::kScreenshot,
        WindowAct::Kind::kFullscreen, WindowAct::Kind::kClose})
    if (ActName(kind) == what) order.Act(WindowAct{kind, {}});
}

// Runs the steps: each batch (parted by "|") arrives at once, as while the program was busy or
// stopped, and the program takes what it awaits before the next batch comes. At every poll the
// host carries out the acts whose turn has come; between polls the program takes everything
// pending of its kind, one at a time ("click X" at each press, "key C" at each key).
std::string Trace(const std::vector<std::string>& steps, Awaited awaited) {
  pc::Machine machine;
  InputOrder order;
  std::vector<std::string> trace;
  uint16_t buttons = 0, held = 0;
  size_t next = 0;
  for (int round = 0; round < 1000; ++round) {
    if (order.Empty() && machine.mouseEvents.empty() && machine.keyboard.empty()) {
      if (next >= steps.size()) break;
      while (next < steps.size() && steps[next] != "|") Feed(order, steps[next++], held);
      ++next;
    }
    // The program polls and finds nothing: the host's turn.
    while (const std::optional<WindowAct> act = order.Next(machine, awaited)) {
      trace.push_back(ActName(act->kind));
      if (act->kind == WindowAct::Kind::kClose) round = 1000;  // the program ends there
    }
    if (round >= 1000) break;
    if (awaited == Awaited::kMouse) {
      while (!machine.mouseEvents.empty()) {
        const pc::MouseEvent event = machine.mouseEvents.front();
        machine.mouseEvents.pop_front();
        if (event.buttons != 0 && buttons == 0) trace.push_back("click " + std::to_string(event.x));
        buttons = event.buttons;
        machine.mouse.buttons = buttons;
      }
    } else {
      while (!machine.keyboard.empty()) {
        trace.push_back(std::string("key ") + static_cast<char>(machine.keyboard.front()));
        machine.keyboard.pop_front();
      }
    }
  }
  std::string text;
  for (const std::string& entry : trace) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

TEST(InputOrder, EveryActTakesEffectInItsPlaceAmongTheInput) {
  const Awaited kMouse = Awaited::kMouse, kKey = Awaited::kKey;
  const struct {
    std::vector<std::string> steps;
    Awaited awaited;
    std::string trace;
  } cases[] = {
      // A close after queued clicks comes after them all; nothing after it counts.
      {{"press 1", "release 1", "press 2", "release 2", "close"},
       kMouse,
       "click 1, click 2, close"},
      {{"press 1", "release 1", "close", "press 2", "release 2"}, kMouse, "click 1, close"},
      {{"close", "press 1", "release 1"}, kMouse, "close"},
      // Undo and redo undo what came before them, never what came after.
      {{"press 1", "release 1", "undo"}, kMouse, "click 1, undo"},
      {{"press 1", "release 1", "press 2", "release 2", "undo"}, kMouse, "click 1, click 2, undo"},
      {{"undo", "press 1", "release 1"}, kMouse, "undo, click 1"},
      {{"press 1", "release 1", "undo", "press 2", "release 2", "redo"},
       kMouse,
       "click 1, undo, click 2, redo"},
      // A screenshot shows every click before it, and none after.
      {{"press 1", "release 1", "shot", "press 2", "release 2"}, kMouse, "click 1, shot, click 2"},
      {{"press 1", "shot", "release 1", "press 2"}, kMouse, "click 1, shot, click 2"},
      // Several acts in a row all come at the poll that reaches them.
      {{"press 1", "release 1", "undo", "redo", "shot", "full"},
       kMouse,
       "click 1, undo, redo, shot, full"},
      // Moves behind an act wait there too; a press after them keeps its place.
      {{"move 1", "shot", "move 2", "move 3", "move 4", "press 5", "release 5", "close"},
       kMouse,
       "shot, click 5, close"},
      // The menu takes keys: a close after typed keys comes after them.
      {{"key a", "key b", "key c", "close"}, kKey, "key a, key b, key c, close"},
      {{"key a", "undo", "key b"}, kKey, "key a, undo, key b"},
      // What the program does not read now holds no act back: keys in the editor, the mouse in
      // the menu.
      {{"key a", "undo", "press 1", "release 1"}, kMouse, "undo, click 1"},
      {{"press 1", "release 1", "close"}, kKey, "close"},
      // Input that came after the program caught up is no different.
      {{"press 1", "release 1", "|", "undo", "|", "press 2", "release 2", "|", "close"},
       kMouse,
       "click 1, undo, click 2, close"},
  };
  for (const auto& c : cases) {
    std::string steps;
    for (const std::string& step : c.steps) steps += step + "; ";
    EXPECT_EQ(Trace(c.steps, c.awaited), c.trace) << steps;
  }
}

TEST(InputOrder, ACloseAfterManyQueuedClicksComesAfterTheLast) {
  std::vector<std::string> steps;
  std::string trace;
  for (int x = 1; x <= 300; ++x) {
    steps.push_back("press " + std::to_string(x));
    steps.push_back("release " + std::to_string(x));
    trace += "click " + std::to_string(x) + ", ";
  }
  steps.push_back("close");
  EXPECT_EQ(Trace(steps, Awaited::kMouse), trace + "close");
}

TEST(InputOrder, AnActWaitsWhileTheProgramHasInputToTake) {
  pc::Machine machine;
  InputOrder order;
  order.Mouse({10, 10, 1});
  order.Mouse({10, 10, 0});
  order.Act(WindowAct{WindowAct::Kind::kScreenshot, {}});
  order.Mouse({20, 20, 1});
  // The clicks before the act reach the machine, the one after it stays here.
  EXPECT_FALSE(order.Next(machine, Awaited::kMouse).has_value());
  ASSERT_EQ(machine.mouseEvents.size(), 2u);
  EXPECT_FALSE(order.Empty());
  // Asked again before the program took them: still not the act's turn.
  EXPECT_FALSE(order.Next(machine, Awaited::kMouse).has_value());
  EXPECT_EQ(machine.mouseEvents.size(), 2u);
  machine.mouseEvents.clear();  // the program takes them
  const std::optional<WindowAct> act = order.Next(machine, Awaited::kMouse);
  ASSERT_TRUE(act.has_value());
  EXPECT_EQ(act->kind, WindowAct::Kind::kScreenshot);
  EXPECT_FALSE(order.Next(machine, Awaited::kMouse).has_value());
  ASSERT_EQ(machine.mouseEvents.size(), 1u);
  EXPECT_EQ(machine.mouseEvents.front().x, 20);
  EXPECT_TRUE(order.Empty());
}

TEST(InputOrder, KeysActsAreTheWindowsAndTheirCodesTheProgramsOutsideTheEditor) {
  using Kind = WindowAct::Kind;
  using pc::WindowCommand;
  const std::vector<uint8_t> ctrlZ = {26};
  const struct {
    WindowCommand command;
    bool fullscreen;
    std::optional<WindowAct> act;
  } cases[] = {
      {WindowCommand::kNone, false, std::nullopt},
      {WindowCommand::kNone, true, WindowAct{Kind::kFullscreen, {}}},
      {WindowCommand::kScreenshot, false, WindowAct{Kind::kScreenshot, {}}},
      {WindowCommand::kUndo, false, WindowAct{Kind::kUndo, ctrlZ}},
      {WindowCommand::kRedo, false, WindowAct{Kind::kRedo, ctrlZ}},
  };
  for (const auto& c : cases) {
    pc::KeyAction action;
    action.codes = ctrlZ;
    action.toggleFullscreen = c.fullscreen;
    EXPECT_EQ(pc::ActOfKey(c.command, action), c.act) << static_cast<int>(c.command);
  }

  static std::vector<EditCommand> taken;
  taken.clear();
  pc::Machine machine;
  SetEditCommandHandler(nullptr);  // the menu: Ctrl+Z is the program's key 26
  EXPECT_TRUE(pc::CarryEditAct(WindowAct{Kind::kUndo, ctrlZ}, machine));
  EXPECT_EQ(std::vector<uint8_t>(machine.keyboard.begin(), machine.keyboard.end()), ctrlZ);
  SetEditCommandHandler([](EditCommand command) { taken.push_back(command); });
  machine.keyboard.clear();
  EXPECT_TRUE(pc::CarryEditAct(WindowAct{Kind::kUndo, ctrlZ}, machine));
  EXPECT_TRUE(pc::CarryEditAct(WindowAct{Kind::kRedo, ctrlZ}, machine));
  EXPECT_FALSE(pc::CarryEditAct(WindowAct{Kind::kScreenshot, {}}, machine));
  EXPECT_FALSE(pc::CarryEditAct(WindowAct{Kind::kClose, {}}, machine));
  SetEditCommandHandler(nullptr);
  EXPECT_TRUE(machine.keyboard.empty());
  EXPECT_EQ(taken, (std::vector<EditCommand>{EditCommand::kUndo, EditCommand::kRedo}));
}

}  // namespace
