// Storage of the car names the main menu settles.
#include "program/carfile/car_names.h"

#include "pc/start_values.h"

PString<8> loadName;
PString<8> saveName;

PC_START_VALUES(loadName, saveName);
