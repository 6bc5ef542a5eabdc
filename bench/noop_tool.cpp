// A tool that does nothing: what the suite's own cost is measured against.
int main() { return 0; }
