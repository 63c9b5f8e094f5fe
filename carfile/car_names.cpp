// Storage of the car names the main menu settles.
#include "carfile/car_names.h"

PString<8> loadName;
PString<8> saveName;
