// Creation of the engine's data files, index files and additional index
// members, one at a time or all those a parameter file names.
//
// New files get the headers the engine expects: version 97, NUMREC and
// PhysicalEnd at the end of the header area, capacities worked out from the
// node size and key (a non-leaf node must hold three keys), and every node
// and record area still empty. A created file is left open in its slot.
// Results are 0 or an engine error (16 to 23, 45, 46, 48, 52).
#ifndef NOTEDB_ISAM_FILE_CREATION_H_
#define NOTEDB_ISAM_FILE_CREATION_H_

#include <string>

namespace isam {

int CreateDataFile(int number, const std::string& name, int recordLength, unsigned extensionSize, int mode);
int CreateIndexFile(int number, const std::string& name, int keyLength, int keyType, int duplicates, int members,
                    unsigned extensionSize, int mode);
int CreateIndexMember(int hostNumber, int keyLength, int keyType, int duplicates, int memberNumber);

// Creates every file the parameter file names and leaves them open
// (CloseAllIsamFiles closes them). 0, or the ISAM error with IsamErrorFile
// set; a parameter file refused at any line creates nothing; after a
// failure to create, the files created so far stay on disk, closed, and
// the engine is uninitialised.
int CreateIsamDatabase(const std::string& parameterFile);

}  // namespace isam

#endif  // NOTEDB_ISAM_FILE_CREATION_H_
