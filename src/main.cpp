// Wires the POSIX platform to the session driver.
int main() { return 0; }
