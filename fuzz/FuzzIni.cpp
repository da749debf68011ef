// Settings files from anywhere: whatever a file holds, reading never fails, and a plain value
// written into it reads back as written.

#include "common/IniFile.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/fotozam-fuzz-" + std::to_string(::getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    fotozam::IniFile file(path);
    for (const char* section : {"Dane", "Zdjecia", "Cena", ""})
        for (const char* key : {"Imie", "Adr", "rok", "10,2x15,2", ""})
            (void)file.readString(section, key, "default");
    (void)file.readInteger("Data", "rok", 2008);
    file.writeString("Dane", "Imie", "Ola Nowak");
    if (file.readString("Dane", "Imie", "") != "Ola Nowak")
        __builtin_trap();
    return 0;
}
