#pragma once

#include <string>

// The name of a controller number as the event lists show it in the status column ("@ Volume", "~ All Notes
// Off"); a number outside 0..127 is held to the nearer end first.
std::string FormatControllerName(int number);
