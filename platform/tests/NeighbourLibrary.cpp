// A maker's helper library: the serial library beside it needs it to load.
extern "C" __attribute__((visibility("default"))) unsigned KvNeighbourPortCount()
{
    return 3;
}
