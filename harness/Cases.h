#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/Cells.h"
#include "harness/PressScript.h"
#include "harness/Session.h"

// The checks every end-to-end suite makes, whatever the window system, written once on top of
// the driver. Each suite lists those it runs and adds the cases only it has.

// Whether the session comes to show Picture, or the grid's picture of Cells, within Timeout;
// where it does not, the failure says where the image differed, and what the program and the
// window system said.
testing::AssertionResult ShowsPicture(TSession& Session, const std::vector<std::uint32_t>& Picture,
                                      std::chrono::milliseconds Timeout);
testing::AssertionResult ShowsPicture(TSession& Session, const TCellSet& Cells,
                                      std::chrono::milliseconds Timeout);

// Plays the script, then a last click at the marker cell, and checks every pixel of the image
// against the picture the grid paints for the cells the script must leave marked. Input
// reaches the program in order, so once that last click shows, so has everything before.
void ExpectScriptShown(TSession& Session, const TScript& Script);

// The window at the form's place and size, frame and caption included, at the session's
// ratio; its caption; the image 16 logical pixels into the client area; the face check.
void ExpectLayout(TSession& Session);

// Closes the window as the desktop does and checks that the program ends by itself with
// status 0, reporting nothing on the way: no sanitizer report, no runtime error, no crash.
void ExpectCleanClose(TSession& Session);

// The typical line with two buttons, then the clean close.
void ExpectTypicalLineThenCleanClose(TSession& Session);

// At a whole ratio above 1: the window scaled as a whole, presses landing on their cells, and
// each cell a crisp block in every device pixel.
void ExpectCrispBlocks(TSession& Session);

// At a fractional ratio: after the typical line, no colour on the window but the grid's two
// and the face: nearest-neighbour scaling blends none.
void ExpectOnlyGridColoursAndFace(TSession& Session);

// Four storms of hundreds of presses as fast as the window system takes them, double-clicks
// among them: the picture after each is exactly the one the two-press rule gives for every
// press counted once, and the memory the program holds does not grow from the first to the
// last: the memory the window system tells (a page's), or where the program has a process of
// its own (and no sanitizer keeping freed memory) its resident memory. Then the clean close,
// where the window system has one.
void ExpectStormCountsEveryPressOnce(TSession& Session);

// Presses at random cells with random buttons, some double-clicks, some made while the left
// button holds the capture: the picture afterwards is the one the two-press rule gives for
// every press counted once. The seed is printed, and RASTERLINE_SEED replays one.
void ExpectRandomPressesCountOnce(TSession& Session);

// Presses on both sides of cell borders, the last device pixel of one cell's rim and the
// first of the next, and on the first device pixels of the corner cells: each marks the cell
// that the device pixel under it shows, as the harness's own copy of the geometry finds it.
void ExpectPressesOnBordersLand(TSession& Session);

// The test's name for a script, for INSTANTIATE_TEST_SUITE_P.
std::string ScriptName(const testing::TestParamInfo<TScript>& Info);
