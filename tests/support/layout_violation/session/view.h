#include "files/file_transfer.h"
