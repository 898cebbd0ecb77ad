// A DLL named like a serial DLL that exports none of the standard names.
extern "C" __declspec(dllexport) int NotASerialEntryPoint(void)
{
    return 0;
}
