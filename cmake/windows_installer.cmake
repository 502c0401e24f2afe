# The Windows installer: an MSI made with Debian's wixl (msitools) from the
# files CPack staged for the ZIP, run by CPack's External generator
# (CPACK_EXTERNAL_PACKAGE_SCRIPT in cmake/packaging.cmake).
#
# The package installs per machine into Program Files (the 64-bit one for
# win64, "Program Files (x86)" for win32 on 64-bit Windows), adds a
# Start-menu folder with the manual and a command prompt in a folder of the
# user's own holding a copy of the example (cmake/windows/sshsum-prompt.cmd),
# and is listed among the installed programs by Windows Installer itself,
# which also gives the silent install and removal:
#   msiexec /i sshsum-VERSION-win64.msi /qn      msiexec /x ... /qn
# Every installed file is its own component with its file as key path, so
# the removal takes away exactly what the installation put there.

find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "wixl (Debian package wixl) is needed for the MSI")
endif()

set(bits ${CPACK_SSHSUM_BITS})
set(stage ${CPACK_TEMPORARY_DIRECTORY})
if(bits EQUAL 64)
  set(arch x64)
  set(program_files ProgramFiles64Folder)
  set(system_folder System64Folder)
  set(win64 yes)
  set(menu_name "sshsum")
  # One upgrade code per width: a new version replaces the old one of the
  # same width; the two widths can be installed side by side.
  set(upgrade_code 6C1E7E3A-2B1D-4C55-9E0B-0F3D8A7B1C64)
else()
  set(arch x86)
  set(program_files ProgramFilesFolder)
  set(system_folder SystemFolder)
  set(win64 no)
  set(menu_name "sshsum (32-bit)")
  set(upgrade_code 6C1E7E3A-2B1D-4C55-9E0B-0F3D8A7B1C32)
endif()

# The staged tree as directories and components. Identifiers are made from
# the relative path; the command-prompt script joins the program's folder.
file(GLOB_RECURSE staged RELATIVE ${stage} ${stage}/*)
list(SORT staged)
file(COPY ${CPACK_SSHSUM_SOURCE_DIR}/cmake/windows/sshsum-prompt.cmd
     DESTINATION ${stage})
list(APPEND staged sshsum-prompt.cmd)
set(components "")
set(refs "")
# Files of the top folder first, then those of each subfolder.
set(top_files "")
set(subfolders "")
foreach(path IN LISTS staged)
  get_filename_component(folder "${path}" DIRECTORY)
  if(folder STREQUAL "")
    list(APPEND top_files "${path}")
  else()
    list(APPEND subfolders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES subfolders)

function(file_component out_xml path)
  string(MAKE_C_IDENTIFIER "f_${path}" id)
  get_filename_component(name "${path}" NAME)
  # wixl takes sources relative to the folder it runs in: the staged tree.
  set(${out_xml} "<Component Id=\"${id}\" Guid=\"*\" Win64=\"${win64}\"><File Id=\"${id}\" Name=\"${name}\" Source=\"${path}\" KeyPath=\"yes\"/></Component>\n" PARENT_SCOPE)
endfunction()

set(tree "")
foreach(path IN LISTS top_files)
  file_component(xml "${path}")
  string(APPEND tree "${xml}")
  string(MAKE_C_IDENTIFIER "f_${path}" id)
  string(APPEND refs "<ComponentRef Id=\"${id}\"/>\n")
endforeach()
foreach(folder IN LISTS subfolders)
  if(folder MATCHES "/")
    message(FATAL_ERROR "windows_installer: nested folder ${folder} is not handled")
  endif()
  string(MAKE_C_IDENTIFIER "d_${folder}" folder_id)
  string(APPEND tree "<Directory Id=\"${folder_id}\" Name=\"${folder}\">\n")
  foreach(path IN LISTS staged)
    get_filename_component(parent "${path}" DIRECTORY)
    if(parent STREQUAL folder)
      file_component(xml "${path}")
      string(APPEND tree "${xml}")
      string(MAKE_C_IDENTIFIER "f_${path}" id)
      string(APPEND refs "<ComponentRef Id=\"${id}\"/>\n")
    endif()
  endforeach()
  string(APPEND tree "</Directory>\n")
endforeach()

set(wxs ${CPACK_TOPLEVEL_DIRECTORY}/sshsum.wxs)
file(WRITE ${wxs} "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
<Product Id=\"*\" Name=\"${menu_name} ${CPACK_PACKAGE_VERSION}\" Language=\"1033\"
         Version=\"${CPACK_PACKAGE_VERSION}\" Manufacturer=\"${CPACK_PACKAGE_VENDOR}\"
         UpgradeCode=\"${upgrade_code}\">
<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"
         Description=\"${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\"/>
<MajorUpgrade DowngradeErrorMessage=\"A newer version of sshsum is already installed.\"/>
<Media Id=\"1\" Cabinet=\"sshsum.cab\" EmbedCab=\"yes\"/>
<Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
<Property Id=\"ARPCOMMENTS\" Value=\"${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\"/>
<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
<Directory Id=\"${program_files}\">
<Directory Id=\"INSTALLDIR\" Name=\"sshsum\">
${tree}</Directory>
</Directory>
<Directory Id=\"ProgramMenuFolder\">
<Directory Id=\"MenuFolder\" Name=\"${menu_name}\">
<Component Id=\"StartMenu\" Guid=\"*\" Win64=\"${win64}\">
<Shortcut Id=\"ManualShortcut\" Name=\"sshsum manual\" Target=\"[INSTALLDIR]sshsum.html\"
          WorkingDirectory=\"INSTALLDIR\"/>
<Shortcut Id=\"PromptShortcut\" Name=\"sshsum command prompt\"
          Description=\"A command prompt in a folder with a copy of the example\"
          Target=\"[${system_folder}]cmd.exe\"
          Arguments=\"/k &quot;[INSTALLDIR]sshsum-prompt.cmd&quot;\"
          WorkingDirectory=\"INSTALLDIR\"/>
<RemoveFolder Id=\"MenuFolder\" On=\"uninstall\"/>
<RegistryValue Root=\"HKLM\" Key=\"Software\\sshsum\" Name=\"StartMenu${bits}\"
               Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>
</Component>
</Directory>
</Directory>
</Directory>
<Feature Id=\"Complete\" Level=\"1\">
${refs}<ComponentRef Id=\"StartMenu\"/>
</Feature>
</Product>
</Wix>
")

set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
execute_process(COMMAND ${WIXL} -a ${arch} -o ${msi} ${wxs}
                WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${msi})
  message(FATAL_ERROR "wixl failed (${status}): ${errors}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
