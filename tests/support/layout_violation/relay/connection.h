#include "files/file_transfer.h"
#include "files/engine.h"
