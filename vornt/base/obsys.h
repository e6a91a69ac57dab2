// Object loader: archive objects loaded by name with everything they reference, released by marks.
#pragma once

#include <csetjmp>

#define OBSYS_MAX_SPECIAL_FIXUPS 20
#define OBSYS_BLOCK_COLOR_TABLE 0 // block kind of a colour table kept for textures
#define OBSYS_BLOCK_ANONYMOUS 1   // block kind of obsys_Alloc's blocks; archive objects use their kind letter
#define OBSYS_LOWER_LOD_OFFSET 216     // a mesh's reference to its lower-detail mesh
#define OBSYS_MESH_SIZE 220            // a mesh record; meshes are at least this long
#define OBSYS_WORLD_PLANT_OFFSET 504   // a world block's word that receives its plant package
#define OBSYS_WORLD_MESH_OFFSET 556    // a world block's embedded terrain mesh
#define OBSYS_MAX_SIDE_WORDS 0x400000u // the object side may grow this many words above its origin

// Handlers that texture memory, the mesh fix-up and the plant packages install. A null member does nothing:
// no texture is found or loaded, no mesh is fixed up, no plant package is made.
typedef struct _ObsysHooks_s
{
    // The texture definition of a loaded texture, or null.
    void* (*pfnFindTexture)(const char* name);
    // Loads one level on a unit (0, 1, or -1 for the manager's choice); the definition, or null when full.
    void* (*pfnLoadTexture)(const char* name, unsigned width, unsigned height, int format, const void* texels,
                            int tmu, const unsigned* palette);
    // Loads one level on both units; the definition or null.
    void* (*pfnLoadTextureTwins)(const char* name, unsigned width, unsigned height, int format,
                                 const void* texels, const unsigned* palette);
    // Loads a full mip chain split across the units; the definition or null.
    void* (*pfnLoadMipmap)(const char* name, unsigned width, unsigned height, int format, const void* texels,
                           const unsigned* palette);
    // Where a loaded texture lives: 0 or 1 one unit, 2 both, 3 split.
    int (*pfnTextureLoadIndex)(const void* def);
    // Texture memory's mark; rolls it back (given the object side's address of the same mark); forgets the
    // texture state cached for drawing.
    int (*pfnGetBlock)(void);
    void (*pfnReleaseBlock)(int mark, void* arenaMark);
    void (*pfnInvalidateCacheState)(void);
    // Checks and prepares the mesh at meshOffset of a loaded object of size bytes, once every object of the
    // load is read and patched; 1 when prepared, 0 refuses it and the load fails.
    int (*pfnFixupMesh)(void* object, unsigned size, unsigned meshOffset, const char* name);
    // Checks a loaded world block (H object) of size bytes before its terrain mesh is fixed up; 0 refuses it.
    int (*pfnCheckWorldBlock)(const void* object, unsigned size, const char* name);
    // Parses a plant package's data of size bytes; the package, or null.
    void* (*pfnLoadPlantPackage)(const void* data, unsigned size);
} ObsysHooks_t;

extern ObsysHooks_t Obsys_Hooks;

// Kinematic-model identities: keys (name characters 3..8) of the "GXX" references met while loading; a
// reference to such a name is patched with the address of its key.
extern char obsys_specialFixup[OBSYS_MAX_SPECIAL_FIXUPS][6];
extern int obsys_numSpecialFixups;
// Names of the 2-D animation meshes referenced ("G?A" names), NUL-terminated.
extern char obsys_specialFixup2DAnim[OBSYS_MAX_SPECIAL_FIXUPS][12];
extern int obsys_numSpecialFixups2DAnim;

// Returns 1: the object side's current end becomes the origin; special tables and modes cleared.
int obsys_ModuleInit(void);
// Clears the special tables and the load interrupt.
void obsys_Reset(void);
// The data of an object, loading it with everything it references when it is not in memory; null when it
// is missing or its load failed (everything the load took is then released).
void* obsys_Load(const char* name);
// Loads a further copy even when one is in memory; its references are shared when already loaded.
void* obsys_LoadAnother(const char* name);
// As obsys_Load with a texture unit (0, 1, 2 = both); a texture already loaded is reused only when it is a
// T texture on both units or the asked one, or an M texture split across the units.
void* obsys_LoadIntoSpecificTmu(const char* name, int unit);
// The data of a loaded object (a texture's definition), or null.
void* obsys_FindObjectInMemory(const char* name);
// 1 when the name (at most 11 characters, any case) is in the directory.
int obsys_ObjectExists(const char* name);
// The object's data size from the directory; 0 (with a message) when it is missing.
unsigned obsys_GetObjectSize(const char* name);
// 1 when data is the data of an archive object of that kind letter on the object side (the objects of a
// load in progress count once every one of them is read); else 0.
int obsys_IsObjectData(const void* data, char kind);
// 1 and the object's name for the data of a loaded archive object; 0 and an empty name otherwise.
int obsys_GetObjectNameFromSystemMemPointer(const void* data, char name[12]);
// Reads an object's raw data (no references patched) into buffer: the data size; -1 when bufferSize is
// too small; 0 when it is missing (with a message) or unreadable.
int obsys_LoadR2ObjectIntoMemory(const char* name, void* buffer, int bufferSize);
// An object's raw data in new system memory; null when missing (message), out of memory or unreadable.
void* obsys_LoadR2ObjectIntoSysmem(const char* name);
// Reads count bytes of an object's raw data from offset: 0; -1 when missing (message), out of range or
// unreadable.
int obsys_LoadR2ObjectIntoSysmemPartial(const char* name, void* buffer, unsigned offset, unsigned count);
// A new anonymous block on the object side; null when it does not fit.
void* obsys_Alloc(unsigned size);
// Free bytes of the arena.
unsigned obsys_GetSize(void);
// The object side's current end.
void* obsys_GetFreeMemPointer(void);
// A mark of the object side and texture memory: words above the origin in bits 0..21, texture memory's mark
// in bits 22..31.
unsigned obsys_StartFrame(void);
// Releases every object, block and texture taken since the mark.
void obsys_ReleaseFrame(unsigned mark);
// Load modes for the following loads: skip texture references; skip a mesh's lower-detail reference.
void obsys_SetSpecialMode(int skipTextures, int skipLowerDetail);
// Installs a test run at the start of each load; when it returns nonzero the load long-jumps to env with 1.
// Returns 0, or -1 when either is null.
int obsys_SetLoadInterrupt(int (*test)(void), jmp_buf* env);
// Removes the load interrupt; returns 0.
int obsys_ClearLoadInterrupt(void);
