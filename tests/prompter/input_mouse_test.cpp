#include "prompter/input_mouse.h"
