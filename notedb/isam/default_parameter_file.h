// The text of the default parameter file "OLM.DEF": the note database of
// a fresh installation (the note file with five indexes, the item file with
// two). The double blank after "NCONTROL.OLM" and the two leading blanks of
// the segment lines are part of the text.
#ifndef NOTEDB_ISAM_DEFAULT_PARAMETER_FILE_H_
#define NOTEDB_ISAM_DEFAULT_PARAMETER_FILE_H_

namespace isam {

inline constexpr const char kDefaultParameterFileText[] =
    "6 7 4 2\n"
    "0 NOTE.OLM 480 512 2 5\n"
    "2 NCONTROL.OLM  4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "3 NMATCH.OLM 16 1 0 0 1024 2 0 0 1\n"
    "  4 16 0\n"
    "4 NXMATCH.OLM 20 1 0 0 1024 2 0 0 3\n"
    "  4 16 0\n"
    "  428 2 0\n"
    "  62 2 0\n"
    "5 NAS.OLM 14 1 0 0 1024 2 0 0 2\n"
    "  4 8 0\n"
    "  24 6 0\n"
    "6 NXAS.OLM 16 1 0 0 1024 2 0 0 3\n"
    "  4 8 0\n"
    "  24 6 0\n"
    "  62 2 0\n"
    "1 ITEM.OLM 20 512 6 2\n"
    "7 ICONTROL.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "8 IMATCH.OLM 8 1 0 0 1024 2 0 0 1\n"
    "  4 8 0\n";

}  // namespace isam

#endif  // NOTEDB_ISAM_DEFAULT_PARAMETER_FILE_H_
