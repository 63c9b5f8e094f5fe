// The names of the car to start from and of the car to write, as the main menu settles them.
#pragma once

#include "pc/pascal_string.h"

// Base name of the car file editing starts from; a single space for a new car.
extern PString<8> loadName;
// Base name of the car file to write: 1 to 8 capital letters and digits.
extern PString<8> saveName;
