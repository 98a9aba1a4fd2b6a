#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "harness/wayland/Sway.h"

namespace {

// A trimmed answer of swaymsg -t get_tree: an output, a workspace and, floating on it, the
// window, whose content lies inside its container by a border. A workspace of the same name
// carries no client process and is not a window.
constexpr const char* Tree = R"({
  "id": 1, "type": "root", "name": "root", "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024},
  "nodes": [{
    "id": 3, "type": "output", "name": "HEADLESS-1",
    "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024},
    "nodes": [{
      "id": 4, "type": "workspace", "name": "Form1",
      "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024},
      "window_rect": {"x": 0, "y": 0, "width": 0, "height": 0},
      "nodes": [],
      "floating_nodes": [
        {"id": 6, "type": "floating_con", "name": "Other", "pid": 11,
         "rect": {"x": 1, "y": 2, "width": 3, "height": 4},
         "window_rect": {"x": 0, "y": 0, "width": 3, "height": 4}, "nodes": []},
        {"id": 5, "type": "floating_con", "name": "Form1", "pid": 12,
         "rect": {"x": 190, "y": 110, "width": 539, "height": 563},
         "window_rect": {"x": 2, "y": 2, "width": 535, "height": 559},
         "nodes": [], "floating_nodes": []}
      ]
    }]
  }]
})";

TEST(SwayTree, FindsTheWindowsContentArea) {
  const nlohmann::json tree = nlohmann::json::parse(Tree);
  EXPECT_EQ(FindWindowIn(tree, "Form1"), (TBox{192, 112, 535, 559}));
  EXPECT_EQ(FindWindowIn(tree, "Other"), (TBox{1, 2, 3, 4}));
  EXPECT_EQ(FindWindowIn(tree, "HEADLESS-1"), std::nullopt);
  EXPECT_EQ(FindWindowIn(tree, "Form2"), std::nullopt);
}

}  // namespace
