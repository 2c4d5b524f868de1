// Entry point of the SDL build.
#include "shell/frame.h"

int main() { return zorMain(""); }
