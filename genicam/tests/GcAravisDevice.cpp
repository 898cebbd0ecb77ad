#include "GcAravisDevice.h"

namespace {

struct GcArvDevice {
    ArvDevice parent;
    GcLibrary* library;
    GcSerialLine* line;
    uint32_t cookie;
    int32_t lastStatus;
};

struct GcArvDeviceClass {
    ArvDeviceClass parentClass;
};

GType g_gcArvDeviceType = 0;

GcArvDevice* GcSelf(ArvDevice* device)
{
    return reinterpret_cast<GcArvDevice*>(device);
}

gboolean GcFinish(GcArvDevice* self, CLINT32 status, GError** error)
{
    self->lastStatus = status;
    if (status == CL_ERR_NO_ERR)
        return TRUE;
    g_set_error(error, g_quark_from_static_string("clprotocol"), status, "register access refused: %d", status);
    return FALSE;
}

gboolean GcReadMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    GcArvDevice* self = GcSelf(device);
    return GcFinish(self,
                    self->library->ReadRegister(self->line, self->cookie, static_cast<CLINT64>(address),
                                                static_cast<CLINT8*>(buffer), size, 1000),
                    error);
}

gboolean GcWriteMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    GcArvDevice* self = GcSelf(device);
    return GcFinish(self,
                    self->library->WriteRegister(self->line, self->cookie, static_cast<CLINT64>(address),
                                                 static_cast<const CLINT8*>(buffer), size, 1000),
                    error);
}

gboolean GcReadRegister(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    return GcReadMemory(device, address, 4, value, error);
}

gboolean GcWriteRegister(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    return GcWriteMemory(device, address, 4, &value, error);
}

void GcClassInit(gpointer klass, gpointer)
{
    ArvDeviceClass* device = static_cast<ArvDeviceClass*>(klass);
    device->read_memory = GcReadMemory;
    device->write_memory = GcWriteMemory;
    device->read_register = GcReadRegister;
    device->write_register = GcWriteRegister;
}

GType GcArvDeviceType()
{
    if (g_gcArvDeviceType == 0)
        g_gcArvDeviceType =
            g_type_register_static_simple(ARV_TYPE_DEVICE, "GcTestClProtocolDevice", sizeof(GcArvDeviceClass),
                                          GcClassInit, sizeof(GcArvDevice), nullptr, GTypeFlags(0));
    return g_gcArvDeviceType;
}

} // namespace

ArvDevice* GcNewAravisDevice(GcLibrary* library, GcSerialLine* line, uint32_t cookie)
{
    GcArvDevice* self = static_cast<GcArvDevice*>(g_object_new(GcArvDeviceType(), nullptr));
    self->library = library;
    self->line = line;
    self->cookie = cookie;
    self->lastStatus = 0;
    return &self->parent;
}

int32_t GcAravisLastStatus(ArvDevice* device)
{
    return GcSelf(device)->lastStatus;
}
