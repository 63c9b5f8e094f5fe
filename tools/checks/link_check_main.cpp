// The entry of a layer's link check: the layer's whole library and the floors below it, linked
// into a program that runs nothing, so that a call to a floor above it cannot link.
int main() {
  return 0;
}
