# The core's libraries for Windows: the static builds tools/windows/build-dependencies.sh puts in
# FOTOZAM_WINDOWS_PREFIX, as imported targets of the names the Linux build finds.
function(fotozam_windows_library target)
    set(paths)
    foreach(name IN LISTS ARGN)
        find_library(FOTOZAM_WINDOWS_${name} NAMES ${name} PATHS ${FOTOZAM_WINDOWS_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
        list(APPEND paths ${FOTOZAM_WINDOWS_${name}})
    endforeach()
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${FOTOZAM_WINDOWS_PREFIX}/include
                                               INTERFACE_LINK_LIBRARIES "${paths}")
endfunction()

fotozam_windows_library(OpenSSL::SSL ssl crypto)
set_property(TARGET OpenSSL::SSL APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32)
fotozam_windows_library(ICU::i18n sicuin)
fotozam_windows_library(ICU::uc sicuuc sicudt)
set_property(TARGET ICU::uc PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
fotozam_windows_library(PkgConfig::PHOTO_FORMATS heif de265 webpdemux webp png16 turbojpeg jpeg lcms2 z)
set_property(TARGET PkgConfig::PHOTO_FORMATS PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBHEIF_STATIC_BUILD LIBDE265_STATIC_BUILD)
