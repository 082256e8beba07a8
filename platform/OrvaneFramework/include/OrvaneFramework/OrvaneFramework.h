#pragma once
// Everything of the framework in one include.
#include "Calibration.h"
#include "ColorSpace.h"
#include "Exif.h"
#include "Image.h"
#include "Logging.h"
#include "LuaSerializer.h"
#include "Object.h"
#include "OrvaneTypes.h"
#include "PixelData.h"
#include "Progress.h"
#include "Value.h"
