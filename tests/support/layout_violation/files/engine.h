#include "session/view.h"
