#include "hovraController.h"
