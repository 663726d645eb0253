// Entry point of the station program.
int main() { return 0; }
