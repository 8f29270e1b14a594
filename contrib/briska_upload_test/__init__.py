"""The upload tester behind contrib/briska-upload-test, one module per concern:

    command      the command line, the settings, the run and its one line
    messages     the endings of a run (kept, damaged) and how names are shown
    records      the records of one run and the tester's limits
    formats      the archive formats: one ArchiveFormat record each, and what the upload is
    libarchive   the C interface of libarchive, the first reader of most formats
    readers      ARJ's headers, 7z's listing and unpacking, the second readers and the verdict
    plan         which entries are unpacked and what is written back
    game_files   WADs, PK3s and PK7s by their bytes, laid out as the game loads them: which
                 upload is a game file, which have maps, which are described
    unpack       the game files and the author's description into the private directory
    write_back   FILE_ID.DIZ into the archive and the description to its channels
    leftovers    the temporary directories of the tester and the clean-up after killed runs
    tools        running the archivers and briska: time limit, plain environment
"""
