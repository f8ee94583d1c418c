#pragma torvo_function xlatMtlMain compute
void main() {}
