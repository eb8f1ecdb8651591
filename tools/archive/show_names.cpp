/*
 * Describes what the show expects of its resource archives beyond their formats. It gives the
 * texture archive's names in storage order, each paired with the side in pixels the picture is
 * painted at, and the mesh names in their order. It also gives the side that certain pictures must
 * have. Both lists are function-local statics built on first call and handed out by const
 * reference, so every caller shares one copy. required_side works from a name alone and does not
 * consult the lists.
 */
#include "show_names.h"

namespace show_names {

// A picture's position in this vector is its position in the texture archive, so inserting or
// reordering an entry shifts every picture after it.
const std::vector<Picture>& texture_archive()
{
    // Built once on the first call; the name pointers refer to string literals, so they and the
    // returned reference stay valid for the program's whole run.
    static const std::vector<Picture> pictures = {
        {"CLOUDS.BMP", 256}, {"CAUST00.BMP", 64}, {"CAUST01.BMP", 64}, {"CAUST02.BMP", 64}, {"CAUST03.BMP", 64},
        {"CAUST04.BMP", 64}, {"CAUST05.BMP", 64}, {"CAUST06.BMP", 64}, {"CAUST07.BMP", 64}, {"CAUST08.BMP", 64},
        {"CAUST09.BMP", 64}, {"CAUST10.BMP", 64}, {"CAUST11.BMP", 64}, {"CAUST12.BMP", 64}, {"CAUST13.BMP", 64},
        {"CAUST14.BMP", 64}, {"CAUST15.BMP", 64}, {"CAUST16.BMP", 64}, {"CAUST17.BMP", 64}, {"CAUST18.BMP", 64},
        {"CAUST19.BMP", 64}, {"CAUST20.BMP", 64}, {"CAUST21.BMP", 64}, {"CAUST22.BMP", 64}, {"CAUST23.BMP", 64},
        {"CAUST24.BMP", 64}, {"CAUST25.BMP", 64}, {"CAUST26.BMP", 64}, {"CAUST27.BMP", 64}, {"CAUST28.BMP", 64},
        {"CAUST29.BMP", 64}, {"CAUST30.BMP", 64}, {"CAUST31.BMP", 64}, {"SEA.BMP", 256}, {"SPARKS.BMP", 512},
        {"NEBO.BMP", 512}, {"ROZOVOE.BMP", 512}, {"ZVE01.BMP", 32}, {"ZVE02.BMP", 128}, {"ZVE03.BMP", 128},
        {"ZVE04.BMP", 128}, {"ZVE05.BMP", 64}, {"ZVE06.BMP", 128}, {"ZVE07.BMP", 128}, {"FURTEX.BMP", 256},
        {"GEOMTEX1.BMP", 256}, {"LEAFTEX.BMP", 256}, {"TREETEX.BMP", 256}, {"-03.BMP", 128}, {"-05.BMP", 128},
        {"HR_00.BMP", 64}, {"HR_01.BMP", 64}, {"ODUV_01.BMP", 64}, {"ODUV_02.BMP", 64}, {"ODUV_03.BMP", 64},
        {"ODUV_TEX.BMP", 128}, {"-02.BMP", 128}, {"VAU.BMP", 128}, {"AZURITE.BMP", 512}, {"D_SCREEN.BMP", 512},
        {"EDGES.BMP", 512}, {"PYRITE.BMP", 512}, {"H_01.BMP", 32}, {"T-00.BMP", 128}, {"T-01.BMP", 128},
        {"T-02.BMP", 128}, {"T-03.BMP", 128}, {"HR_04.BMP", 16}, {"HR_05.BMP", 64}, {"MON_01.BMP", 16},
        {"MUH_00.BMP", 4}, {"MUH_01.BMP", 4}, {"MUH_02.BMP", 4}, {"8BUKV-01.BMP", 128}, {"8BUKV-02.BMP", 128},
        {"8BUKV-03.BMP", 128}, {"8BUKV-04.BMP", 128}, {"8BUKV-05.BMP", 128}, {"8BUKV-06.BMP", 128},
        {"8BUKV-07.BMP", 128}, {"8BUKV-08.BMP", 128}, {"8BUKV-09.BMP", 128}, {"8BUKV-10.BMP", 128},
        {"8BUKV-11.BMP", 128}, {"8BUKV-12.BMP", 128}, {"8BUKV-13.BMP", 128}, {"8BUKV-14.BMP", 128},
        {"8BUKV-15.BMP", 128}, {"8BUKV-16.BMP", 128}, {"BLUEMIN.BMP", 512}, {"0-0.BMP", 4}, {"CV_00.BMP", 64},
        {"CV_01.BMP", 64}, {"00_0001.BMP", 64}, {"00_0002.BMP", 64}, {"00_0003.BMP", 64}, {"00_0004.BMP", 64},
        {"00_0005.BMP", 64}, {"00_0006.BMP", 64}, {"00_0007.BMP", 64}, {"00_0008.BMP", 64}, {"01_0001.BMP", 64},
        {"01_0002.BMP", 64}, {"01_0003.BMP", 64}, {"01_0004.BMP", 64}, {"01_0005.BMP", 64}, {"01_0006.BMP", 64},
        {"01_0007.BMP", 64}, {"01_0008.BMP", 64}, {"01_0009.BMP", 64}, {"01_0010.BMP", 64}, {"01_0011.BMP", 64},
        {"01_0012.BMP", 64}, {"01_0013.BMP", 64}, {"01_0014.BMP", 64}, {"01_0015.BMP", 64}, {"01_0016.BMP", 64},
        {"GOLD.BMP", 64}, {"GOLD_00.BMP", 128}, {"CTREM_00.BMP", 128}, {"ASTER.BMP", 128}, {"TONNEL2.BMP", 256},
        {"-04.BMP", 128}, {"MUSOR.BMP", 128}, {"SS_02.BMP", 64}, {"SS_03.BMP", 64}, {"SPH_01.BMP", 128},
        {"CIRCL_01.BMP", 256}, {"CIRCL_00.BMP", 256}, {"TEXT.BMP", 256}, {"KRD_00.BMP", 128},
        {"KRD_01.BMP", 32}, {"KRD_03.BMP", 32}, {"AMETH.BMP", 512}, {"GOLD_01.BMP", 128}, {"T_00.BMP", 512},
        {"T_01.BMP", 512}, {"SCENE01.BMP", 512}, {"SCENE05.BMP", 512}, {"SCENE10.BMP", 512},
        {"SCENE11.BMP", 512}, {"SCENE13.BMP", 512}, {"SCENE14.BMP", 512}, {"SCENE16.BMP", 512},
        {"SCENE17.BMP", 512}, {"SCENE22.BMP", 512}, {"SCENE23.BMP", 512}, {"HR.BMP", 512}, {"KRUG.BMP", 512},
        {"CLOUD.BMP", 64},
    };
    // Callers get the same vector on every call, never a copy.
    return pictures;
}

// Order matters here as for the textures: a mesh is identified by its index in this list.
const std::vector<std::string>& mesh_archive()
{
    // For example, "NOTHING" is index 0 and "KORONA" is the last.
    static const std::vector<std::string> names = {"NOTHING", "SPICHKI", "VERT_OBJ", "FLOWER", "HN_MAIN", "HN_ALPHA",
                                                   "HEART", "D_SCROBJ", "MONITOR", "CIRCLE", "MUSHROOM", "SPHERE",
                                                   "LIQ", "GOLD", "COSMOS", "ASTEROID", "POD1", "POD2", "ART",
                                                   "MUSORKA", "KORONA"};
    // Callers get the same vector on every call, never a copy.
    return names;
}

// The sides it demands agree with the table above: every CAUST entry is listed at 64, and every
// SCENE entry, EDGES.BMP, T_00.BMP and T_01.BMP at 512.
int required_side(const std::string& name)
{
    // Caustic frames fill 64 × 64 luminance tables; captions, the edge mask and the
    // scroller are laid texel for pixel as 512 × 512 pictures.
    if (name.rfind("CAUST", 0) == 0)
        return 64;
    // SCENE is a prefix test, so any SCENE name qualifies, listed or not; the other three are
    // exact, case-sensitive matches. For example, "T_02.BMP" or "edges.bmp" falls through to 0.
    if (name.rfind("SCENE", 0) == 0 || name == "EDGES.BMP" || name == "T_00.BMP" || name == "T_01.BMP")
        return 512;
    // For example, "CLOUDS.BMP" gives 0 even though the table paints it at 256: no constraint
    // beyond a square side.
    return 0;
}

} // namespace show_names
