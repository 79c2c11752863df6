/*
 * Gives the abstract test window its defaulted virtual destructor, defined out of line.
 */
#include "TestWindow.h"

TestWindow::~TestWindow() = default;
