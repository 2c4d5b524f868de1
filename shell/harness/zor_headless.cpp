// zor-headless: runs the real game on the headless backend.
#include "shell/frame.h"

int main() { return zorMain(""); }
