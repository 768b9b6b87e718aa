#include "core/clock.h"
#include "relay/connection.h"
