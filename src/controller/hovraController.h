#pragma once
// The controller layer's common header: what every unit of the layer includes.
#include "hovraBase.h"
#include "hovraRecords.h"
