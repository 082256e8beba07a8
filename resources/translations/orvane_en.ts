<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AREdit</name>
    <message>
        <source>Enter ratio (W/H)</source>
        <translation>Enter ratio (W/H)</translation>
    </message>
</context>
<context>
    <name>ARModel</name>
    <message>
        <source>Add Custom...</source>
        <translation>Add Custom…</translation>
    </message>
</context>
<context>
    <name>AnamorphosisSettings</name>
    <message>
        <source>Horizontal/Vertical</source>
        <translation>Horizontal/Vertical</translation>
    </message>
    <message>
        <source>Diagonal</source>
        <translation>Diagonal</translation>
    </message>
</context>
<context>
    <name>AuxApplicationDelegate</name>
    <message>
        <source>Orvane Lineavo 3 is not installed.</source>
        <translation>Orvane Lineavo 3 is not installed.</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3 could not be started: %1</source>
        <translation>Orvane Lineavo 3 could not be started: %1</translation>
    </message>
    <message>
        <source>The launcher could not start Orvane Lineavo 3.</source>
        <translation>The launcher could not start Orvane Lineavo 3.</translation>
    </message>
</context>
<context>
    <name>BackgroundProgressWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>64 bit</source>
        <translation>64 bit</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisCorrection</name>
    <message>
        <source>VOLUME SKEW</source>
        <translation>Volume deformation</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisSettings</name>
    <message>
        <source>Horizontal intensity</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical intensity</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensity</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Intensity&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Intensity&quot; slider to more accurately recover the proportions of the image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CApplication</name>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>This application does not support opening multiple images</translation>
    </message>
</context>
<context>
    <name>CBackgroundSaverProgressWidget</name>
    <message>
        <source>Saving %1 of %2</source>
        <translation>Saving image %1 of %2</translation>
    </message>
    <message>
        <source>Saved %1 of %2</source>
        <translation>Saved %1 of %2</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Canceled!</translation>
    </message>
    <message>
        <source>Show %1 error</source>
        <translation>Show %1 error</translation>
    </message>
    <message>
        <source>Show %1 errors</source>
        <translation>Show %1 errors</translation>
    </message>
</context>
<context>
    <name>CBaseApplication</name>
    <message>
        <source>Cannot find resource package for blur shapes at %1.
Please, reinstall the application.</source>
        <translation>Cannot find resource package for blur shapes at %1.
Please, reinstall the application.</translation>
    </message>
    <message>
        <source>The correction engine could not be started.
Please, reinstall the application.</source>
        <translation>The correction engine could not be started.
Please, reinstall the application.</translation>
    </message>
</context>
<context>
    <name>CBaseCorrectionToolPane</name>
    <message>
        <source>Apply and close tool</source>
        <translation>Apply and close tool</translation>
    </message>
    <message>
        <source>Reset tool</source>
        <translation>Reset tool</translation>
    </message>
</context>
<context>
    <name>CBaseGraphicsView</name>
    <message>
        <source>Before</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>After</source>
        <translation>After</translation>
    </message>
</context>
<context>
    <name>CBaseMainWindow</name>
    <message>
        <source>The picture has been modified. Do you want to save changes?</source>
        <translation>The picture has been modified. Do you want to save your changes?</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Save File As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>The picture could not be saved.</source>
        <translation>The picture could not be saved.</translation>
    </message>
    <message>
        <source>“%1” cannot be saved: the name must end in one of %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCafDialog</name>
    <message>
        <source>An updated version of the following Orvane Optical Module is available.</source>
        <translation>An updated version of the following Orvane Optical Module is available.</translation>
    </message>
    <message>
        <source>Use current version</source>
        <translation>Use current version</translation>
    </message>
    <message>
        <source>None of the above (correction won&apos;t be applied)</source>
        <translation>None of the above (correction won&apos;t be applied)</translation>
    </message>
    <message>
        <source>Learn more about Orvane Optical Modules</source>
        <translation>Learn more about Orvane Optical Modules</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Updating...</translation>
    </message>
    <message>
        <source>Caf module can not be saved on your disk. Please check if you have free space.</source>
        <translation>The download failed because the file cannot be written on disk.</translation>
    </message>
    <message>
        <source>The download failed because the file cannot be written on disk.</source>
        <translation>The download failed because the file cannot be written on disk.</translation>
    </message>
    <message>
        <source>The download failed because of a network connection issue. Please try again.</source>
        <translation>The download failed because of a network connection issue. Please try again.</translation>
    </message>
</context>
<context>
    <name>CCafDownloadProgressWidget</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
</context>
<context>
    <name>CCafItem</name>
    <message>
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>To be installed</source>
        <translation>To be downloaded</translation>
    </message>
    <message>
        <source>To be updated</source>
        <translation>To be updated</translation>
    </message>
</context>
<context>
    <name>CCheckForUpdateManager</name>
    <message>
        <source>You are using the latest version of %1.</source>
        <translation>You are using the latest version of %1.</translation>
    </message>
    <message>
        <source>Check for update error: %1</source>
        <translation>Check for update error: %1</translation>
    </message>
    <message>
        <source>The update service&apos;s host setting cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update service refused the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update service&apos;s host was not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update service did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update service&apos;s certificate was not accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update service cannot be reached.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CComponentPage</name>
    <message>
        <source>No photo editor and no Photoshop plug-in folder were found on this machine: the standalone application is installed on its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCropCorrection</name>
    <message>
        <source>Crop</source>
        <translation>Crop</translation>
    </message>
</context>
<context>
    <name>CCropSettings</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Crop (C)</source>
        <translation>Crop (C)</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Aspect Ratio</translation>
    </message>
    <message>
        <source>Constrain to image</source>
        <translation>Constrain to image</translation>
    </message>
    <message>
        <source>Unconstrained</source>
        <translation>Unconstrained</translation>
    </message>
    <message>
        <source>Preserve</source>
        <translation>Preserve</translation>
    </message>
    <message>
        <source>Correction type changed</source>
        <translation>Correction type changed</translation>
    </message>
    <message>
        <source>Aspect ratio changed</source>
        <translation>Aspect ratio changed</translation>
    </message>
    <message>
        <source>Automatic mode is only available for Perspective and Horizon tool</source>
        <translation>Automatic mode is only available for Perspective and Horizon tool</translation>
    </message>
</context>
<context>
    <name>CCropToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>Mask opacity</source>
        <translation>Mask opacity</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>CDistortionCorrection</name>
    <message>
        <source>DISTORTION</source>
        <translation>Distortion</translation>
    </message>
</context>
<context>
    <name>CDistortionSettings</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Automatic with Orvane Vitrel Module</source>
        <translation>Automatic with Orvane Vitrel Module</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Tooltip on the camera icon</source>
        <translation>Camera being corrected</translation>
    </message>
    <message>
        <source>Tooltip on the lens icon</source>
        <translation>Lens being corrected</translation>
    </message>
    <message>
        <source>Barrel</source>
        <translation>Barrel</translation>
    </message>
    <message>
        <source>Pincushion</source>
        <translation>Pincushion</translation>
    </message>
    <message>
        <source>FishEye</source>
        <translation>Fisheye</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensity</translation>
    </message>
    <message>
        <source>Original image file</source>
        <translation>Original image file</translation>
    </message>
    <message>
        <source>The automated distortion correction needs information from the original image file before it can be applied.</source>
        <translation>The automated distortion correction needs information from the original image file before it can be applied.</translation>
    </message>
    <message>
        <source>Open original image</source>
        <translation>Open original image</translation>
    </message>
    <message>
        <source>No Orvane Vitreal module is available to correct this image.</source>
        <translation>No Orvane Vitreal module is available to correct this image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module for this image must be updated.</source>
        <translation>The Orvane Vitreal module for this image must be updated.</translation>
    </message>
    <message>
        <source>Update module</source>
        <translation>Update module</translation>
    </message>
    <message>
        <source>A Orvane Vitreal Module must be downloaded for this image.</source>
        <translation>A Orvane Vitreal Module must be downloaded for this image.</translation>
    </message>
    <message>
        <source>Download module</source>
        <translation>Download module</translation>
    </message>
    <message>
        <source>Several possible Orvane Vitreal Modules are available to correct Distortion on this image.</source>
        <translation>Several possible Orvane Vitreal Modules are available to correct distortion on this image.</translation>
    </message>
    <message>
        <source>Choose module</source>
        <translation>Choose module</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module could not be backed up, so it was not deleted.</source>
        <translation>The Orvane Vitreal module could not be backed up, so it was not deleted.</translation>
    </message>
</context>
<context>
    <name>CErrorDialog</name>
    <message>
        <source>1 image couldn&apos;t be saved as </source>
        <translation>1 image couldn&apos;t be saved as </translation>
    </message>
    <message>
        <source>%1 images couldn&apos;t be saved as </source>
        <translation>%1 images couldn&apos;t be saved as </translation>
    </message>
    <message>
        <source>the input image could not be found.</source>
        <translation>the input image could not be found.</translation>
    </message>
    <message>
        <source>a file with the same name already exists in the destination folder.</source>
        <translation>a file with the same name already exists in the destination folder.</translation>
    </message>
    <message>
        <source>there&apos;s no more space on the destination drive.</source>
        <translation>there&apos;s no more space on the destination drive.</translation>
    </message>
    <message>
        <source>the destination folder is write protected.</source>
        <translation>the destination folder is write protected.</translation>
    </message>
    <message>
        <source>the destination folder couldn&apos;t be found.</source>
        <translation>the destination folder couldn&apos;t be found.</translation>
    </message>
    <message>
        <source>a processing error occurred.</source>
        <translation>a processing error occurred.</translation>
    </message>
    <message>
        <source>the operation was canceled.</source>
        <translation>the operation was canceled.</translation>
    </message>
</context>
<context>
    <name>CFileDataModel</name>
    <message>
        <source>Invalid file format</source>
        <translation>Invalid file format</translation>
    </message>
    <message>
        <source>A file with the same name already exists in this folder</source>
        <translation>A file with the same name already exists in this folder</translation>
    </message>
    <message>
        <source>This file cannot currently be modified</source>
        <translation>This file cannot currently be modified</translation>
    </message>
</context>
<context>
    <name>CFileSaveDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CFileSelectionForExifDialog</name>
    <message>
        <source>Load original image</source>
        <translation>Load original image</translation>
    </message>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>File does not contain any valid EXIF data</translation>
    </message>
</context>
<context>
    <name>CFinishPage</name>
    <message>
        <source>The installation did not succeed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sample pictures are in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sample pictures could not be installed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Photoshop plug-in is in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Photoshop plug-in could not be installed: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CFolderPathCtrl</name>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</translation>
    </message>
</context>
<context>
    <name>CGlobalStrings</name>
    <message>
        <source>Image files</source>
        <translation>Image files</translation>
    </message>
    <message>
        <source>%1 Image files</source>
        <translation>%1 Image files</translation>
    </message>
</context>
<context>
    <name>CHorizonCorrection</name>
    <message>
        <source>HORIZON</source>
        <translation>Horizon</translation>
    </message>
</context>
<context>
    <name>CHorizonSettings</name>
    <message>
        <source>Rotation</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Horizontal level</source>
        <translation>Horizontal Level</translation>
    </message>
    <message>
        <source>Vertical level</source>
        <translation>Vertical Level</translation>
    </message>
    <message>
        <source>The horizon of this image could not be automatically corrected.</source>
        <translation>The horizon of this image could not be automatically corrected.</translation>
    </message>
</context>
<context>
    <name>CHorizonToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Line color</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>CKeystoningCorrection</name>
    <message>
        <source>PERSPECTIVE</source>
        <translation>Perspective</translation>
    </message>
</context>
<context>
    <name>CKeystoningSettings</name>
    <message>
        <source>Verticals &amp; Horizontals</source>
        <translation>Verticals &amp; Horizontals</translation>
    </message>
    <message>
        <source>Verticals only</source>
        <translation>Verticals only</translation>
    </message>
    <message>
        <source>Horizontals only</source>
        <translation>Horizontals only</translation>
    </message>
    <message>
        <source>Up / Down</source>
        <translation>Up / Down</translation>
    </message>
    <message>
        <source> Left / Right</source>
        <translation>Left / Right</translation>
    </message>
    <message>
        <source>Horizontal / Vertical Ratio</source>
        <translation>H / V Ratio</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensity</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Force vertical parallel</source>
        <translation>Force Vertical Parallel </translation>
    </message>
    <message>
        <source>Force horizontal parallel</source>
        <translation>Force Horizontal Parallel </translation>
    </message>
    <message>
        <source>Force Rectangle</source>
        <translation>Rectangle </translation>
    </message>
    <message>
        <source>8 points</source>
        <translation>8 points</translation>
    </message>
    <message>
        <source>Auto correct</source>
        <translation>Auto correct</translation>
    </message>
    <message>
        <source>The perspective of this image could not be automatically corrected.</source>
        <translation>The perspective of this image could not be automatically corrected.</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Ratio&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Ratio&quot; slider to more accurately recover the proportions of the image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKeystoningToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Line color</translation>
    </message>
    <message>
        <source>Vertical lines</source>
        <translation>Vertical lines</translation>
    </message>
    <message>
        <source>Horizontal lines</source>
        <translation>Horizontal lines</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>CLanguageManager</name>
    <message>
        <source>language name</source>
        <translation>English</translation>
    </message>
    <message>
        <source>language number</source>
        <translation>1033</translation>
    </message>
</context>
<context>
    <name>CLinuxInstallerHost</name>
    <message>
        <source>No sample pictures were found in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be copied to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Photoshop plug-in %1 is missing from this installation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The set-up cannot go on while %1 is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for %1 to close. If it asks about unsaved changes, answer there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CLoupeGraphicsItem</name>
    <message>
        <source>Press Shift to slow cursor</source>
        <translation>Press Shift to slow cursor</translation>
    </message>
</context>
<context>
    <name>CMainWindow</name>
    <message>
        <source>Your image is not saved yet.</source>
        <translation>Your image is not saved yet.</translation>
    </message>
    <message>
        <source>Some of your images are not saved yet.</source>
        <translation>Some of your images are not saved yet.</translation>
    </message>
    <message>
        <source>Do you want to quit anyway?</source>
        <translation>Do you want to quit anyway?</translation>
    </message>
    <message>
        <source>Photoshop has been crashed. Would you like to save image to the file?</source>
        <translation>The image could not be returned to Photoshop. Would you like to save it to a file?</translation>
    </message>
    <message>
        <source>The image saver stopped before your image was saved.</source>
        <translation>The image saver stopped before your image was saved.</translation>
    </message>
    <message>
        <source>Saving your image is taking too long.</source>
        <translation>Saving your image is taking too long.</translation>
    </message>
    <message>
        <source>Your image could not be saved.</source>
        <translation>Your image could not be saved.</translation>
    </message>
    <message>
        <source>The window stays open so that no work is lost.</source>
        <translation>The window stays open so that no work is lost.</translation>
    </message>
    <message>
        <source>All your corrections will be reset. Do you want to rotate image?</source>
        <translation>Rotation of the image will cause all previous changes to be lost. Are you sure you want to rotate the image?</translation>
    </message>
    <message>
        <source>Standard Display</source>
        <translation>Exit full screen</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>&amp;Show Controls</source>
        <translation>&amp;Show controls</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>&amp;Hide controls</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>Show &amp;Grid overlay</translation>
    </message>
    <message>
        <source>Hide Grid overlay</source>
        <translation>Hide &amp;Grid overlay</translation>
    </message>
    <message>
        <source>Sorry, file could not be opened</source>
        <translation>Image file cannot be loaded</translation>
    </message>
    <message>
        <source>Perspective correction cannot be applied from current anchor points location</source>
        <translation>Perspective correction cannot be applied from current anchor points location</translation>
    </message>
    <message>
        <source>Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the original image file.</source>
        <translation>Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the original image file.</translation>
    </message>
    <message>
        <source>Image can not be processed with current parameters</source>
        <translation>Image can not be processed with current parameters</translation>
    </message>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>Sorry but this application doesn&apos;t support opening multiply images</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Preferences</translation>
    </message>
    <message>
        <source>Display corrected and initial image one behind the other</source>
        <translation>Display corrected and initial image one behind the other</translation>
    </message>
    <message>
        <source>Press &quot;%1&quot; to toggle</source>
        <translation>Press &quot;%1&quot; to toggle</translation>
    </message>
    <message>
        <source>Return to recent images</source>
        <translation>Return to recent images</translation>
    </message>
    <message>
        <source>Return to image browser</source>
        <translation>Return to image browser</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Shooting date</source>
        <translation>By shooting date</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>By modification date</translation>
    </message>
    <message>
        <source>Alphabetical order</source>
        <translation>Alphabetical order</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>By file type</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Ascending</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Descending</translation>
    </message>
    <message>
        <source>Thumbnail size</source>
        <translation>Thumbnail size</translation>
    </message>
    <message>
        <source>No path defined</source>
        <translation>No path defined</translation>
    </message>
    <message>
        <source>The selected image could not be found. Please check that the file was not moved and that the disk is connected.</source>
        <translation>The selected image could not be found. Please check that the file was not moved and that the disk is connected.</translation>
    </message>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected</translation>
    </message>
    <message>
        <source>Reset all tools</source>
        <translation>Reset all tools</translation>
    </message>
    <message>
        <source>Reset all</source>
        <translation>Reset all</translation>
    </message>
    <message>
        <source>You have no image history yet</source>
        <translation>You have no image history yet</translation>
    </message>
    <message>
        <source>No image found in current directory</source>
        <translation>No image file found in current directory</translation>
    </message>
    <message>
        <source>Waiting for your image to be saved…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture stays open so that no work is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not opened: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>Quit without saving</translation>
    </message>
    <message>
        <source>Don&apos;t quit</source>
        <translation>Don’t quit</translation>
    </message>
</context>
<context>
    <name>CNativeDialogs</name>
    <message>
        <source>“%1” is read-only. Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>COrvaneImageWrapper</name>
    <message>
        <source>This image cannot be processed since it was taken with a camera that is not supported by this version of %1.</source>
        <translation>This image cannot be processed since it was taken with a camera that is not supported by this version of %1.</translation>
    </message>
</context>
<context>
    <name>COutsidePanelWidget</name>
    <message>
        <source>Collapse</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Module disabled</source>
        <translation>Module is disabled</translation>
    </message>
    <message>
        <source>Module enabled</source>
        <translation>Module enabled</translation>
    </message>
    <message>
        <source>Reset module</source>
        <translation>Reset module</translation>
    </message>
</context>
<context>
    <name>CProgressLabel</name>
    <message>
        <source>Processing</source>
        <translation>Processing</translation>
    </message>
</context>
<context>
    <name>CRemainingTimer</name>
    <message>
        <source>About 1 second remaining</source>
        <translation>About 1 second remaining</translation>
    </message>
    <message>
        <source>About %1 seconds remaining</source>
        <translation>About %1 seconds remaining</translation>
    </message>
    <message>
        <source>About 1 minute remaining</source>
        <translation>About 1 minute remaining</translation>
    </message>
    <message>
        <source>About %1 minutes remaining</source>
        <translation>About %1 minutes remaining</translation>
    </message>
    <message>
        <source>About 1 hour remaining</source>
        <translation>About 1 hour remaining</translation>
    </message>
    <message>
        <source>About %1 hours remaining</source>
        <translation>About %1 hours remaining</translation>
    </message>
    <message>
        <source>Less than %1 hours remaining</source>
        <translation>Less than %1 hours remaining</translation>
    </message>
</context>
<context>
    <name>CSetupWizard</name>
    <message>
        <source>Orvane Lineavo 3 Setup</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CThumbnailsView</name>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Do you really want to delete this image from the disk?</source>
        <translation>Do you really want to delete this image from the disk?</translation>
    </message>
    <message>
        <source>Trash not found.</source>
        <translation>Trash not found.</translation>
    </message>
    <message>
        <source>File could not be moved to the trash.</source>
        <translation>File could not be moved to the trash.</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source>No file manager could show the folder %1.</source>
        <translation>No file manager could show the folder %1.</translation>
    </message>
</context>
<context>
    <name>CTiltShiftCorrection</name>
    <message>
        <source>MINIATURE EFFECT</source>
        <translation>Miniature effect</translation>
    </message>
</context>
<context>
    <name>CTiltShiftSettings</name>
    <message>
        <source>Circular</source>
        <translation>Circular</translation>
    </message>
    <message>
        <source>Circular soft</source>
        <translation>Circular soft</translation>
    </message>
    <message>
        <source>Circular sharp</source>
        <translation>Circular sharp</translation>
    </message>
    <message>
        <source>6 Blades</source>
        <translation>6 Blades</translation>
    </message>
    <message>
        <source>8 Blades</source>
        <translation>8 Blades</translation>
    </message>
    <message>
        <source>9 Blades</source>
        <translation>9 Blades</translation>
    </message>
    <message>
        <source>Tiltshift correction is activated</source>
        <translation>Tiltshift correction is activated</translation>
    </message>
    <message>
        <source>Tiltshift correction is applied</source>
        <translation>Tiltshift correction is applied</translation>
    </message>
    <message>
        <source>Tiltshift blur symmetric %1</source>
        <translation>Tiltshift blur symmetric %1</translation>
    </message>
    <message>
        <source>Tiltshift pos symmetric %1</source>
        <translation>Tiltshift pos symmetric %1</translation>
    </message>
    <message>
        <source>Tiltshift blur shape %1</source>
        <translation>Tiltshift blur shape %1</translation>
    </message>
</context>
<context>
    <name>CafDialog</name>
    <message>
        <source>Orvane Optical Module selection</source>
        <translation>Orvane Optical Module Selection</translation>
    </message>
    <message>
        <source>Orvane Optical Module Selection</source>
        <translation>Orvane Optical Module Selection</translation>
    </message>
    <message>
        <source>WHICH ORVANE OPTICAL MODULE CORRESPONDS TO THIS IMAGE?</source>
        <translation>Which Orvane Optical Module corresponds to this image?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>CheckForUpdateDialog</name>
    <message>
        <source>New update available</source>
        <translation>A new update is available</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>Remind me later</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
</context>
<context>
    <name>DistortionOutsideWidget</name>
    <message>
        <source>Delete current Orvane Vitreal Module</source>
        <translation>Delete current Orvane Vitreal Module</translation>
    </message>
</context>
<context>
    <name>ErrorDialog</name>
    <message>
        <source>What went wrong?</source>
        <translation>What went wrong?</translation>
    </message>
</context>
<context>
    <name>FileSaveDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG quality:</translation>
    </message>
    <message>
        <source>TIFF quality:</source>
        <translation>TIFF quality:</translation>
    </message>
    <message>
        <source>converted and compressed</source>
        <translation>8 bit compressed</translation>
    </message>
    <message>
        <source>converted</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>16 bits</translation>
    </message>
</context>
<context>
    <name>FileSelectionForExifDialog</name>
    <message>
        <source>Open original image</source>
        <translation>Load original image</translation>
    </message>
    <message>
        <source>ORVANE LINEAVO NEEDS TO OPEN THE ORIGINAL IMAGE FILE</source>
        <translation>Orvane Lineavo needs to open the original image file</translation>
    </message>
    <message>
        <source>Why do I need to do that?</source>
        <translation>Why do I need to do that?</translation>
    </message>
    <message>
        <source>In order to correct optical distortion, Orvane Lineavo requires very precise information about the shooting parameters. This information is available in the EXIF data of the file taken by your camera, but it is not present in the current image - possibly because of modification to the photo in another software.

The file you will provide here will not be modified, Orvane Lineavo will only retrieve this data.</source>
        <translation>In order to correct optical distortion, Orvane Lineavo requires very precise information about the shooting parameters. This information is available in the EXIF data of the file taken by your camera, but it is not present in the current image - possibly because of modification to the photo in another software.

The file you will provide here will not be modified, Orvane Lineavo will only retrieve this data.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Open file...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Preferences</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>&amp;Full screen</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>&amp;Hide controls</translation>
    </message>
    <message>
        <source>Hide controls</source>
        <translation>Hide Controls</translation>
    </message>
    <message>
        <source>H&amp;ide Loupe</source>
        <translation>H&amp;ide Loupe</translation>
    </message>
    <message>
        <source>&amp;Online user guide</source>
        <translation>&amp;Online user guide                    </translation>
    </message>
    <message>
        <source>&amp;Getting started...</source>
        <translation>&amp;Orvane Academy</translation>
    </message>
    <message>
        <source>&amp;Check for updates...</source>
        <translation>&amp;Check for updates...</translation>
    </message>
    <message>
        <source>&amp;Visit web site</source>
        <translation>&amp;Visit www.orvanelabs.com</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Recent images</source>
        <translation>Open recent file</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Display corrected and initial image side by side</source>
        <translation>Display corrected and initial image side by side</translation>
    </message>
    <message>
        <source>Fit to screen</source>
        <translation>Fit to screen</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>Zoom to 100%</translation>
    </message>
    <message>
        <source>Compare with current Snapshot</source>
        <translation>Compare with the original image</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>Show &amp;Grid overlay</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>Previous image</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>Next image</translation>
    </message>
    <message>
        <source>Open folder...</source>
        <translation>Open folder...</translation>
    </message>
    <message>
        <source>Open recent folder</source>
        <translation>Open recent folder</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Image
browser</source>
        <translation>Image
browser</translation>
    </message>
    <message>
        <source>Recent
images</source>
        <translation>Recent
images</translation>
    </message>
    <message>
        <source>Open new image</source>
        <translation>Open new image</translation>
    </message>
    <message>
        <source>Online user guide</source>
        <translation>Online user guide</translation>
    </message>
    <message>
        <source>He&amp;lp</source>
        <translation>He&amp;lp</translation>
    </message>
    <message>
        <source>F&amp;ile</source>
        <translation>F&amp;ile</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Display</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
</context>
<context>
    <name>OrvaneAperturePluginlnvo3</name>
    <message>
        <source>%1 hours</source>
        <translation>%1 hours</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 seconds</translation>
    </message>
    <message>
        <source>0 seconds</source>
        <translation>0 seconds</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>%1 elapsed</translation>
    </message>
    <message>
        <source>Waiting for %1 to finish. Close %2 to return to Aperture.</source>
        <translation>Waiting for %1 to finish. Close %2 to return to Aperture.</translation>
    </message>
    <message>
        <source>Selecting preset...</source>
        <translation>Selecting preset...</translation>
    </message>
    <message>
        <source>Processing image %1 out of %2...</source>
        <translation>Processing image %1 out of %2...</translation>
    </message>
    <message>
        <source>%1 - Batch Processing</source>
        <translation>%1 - Batch Processing</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>Aperture gave no editable file for the version.</source>
        <translation>Aperture gave no editable file for the version.</translation>
    </message>
    <message>
        <source>Error launching application: %1</source>
        <translation>Error launching application: %1</translation>
    </message>
    <message>
        <source>%1 image(s) were successfully processed</source>
        <translation>%1 image(s) were successfully processed</translation>
    </message>
    <message>
        <source>
%1 image(s) could not be processed.</source>
        <translation>
%1 image(s) could not be processed.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>File does not contain any valid EXIF data</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Mac free space drive message</source>
        <translation>Orvane Lineavo 3 cannot start since there is not enough free space on your system disk.</translation>
    </message>
    <message>
        <source>Out of memory. Program will be closed.</source>
        <translation>Orvane Lineavo 3 must close because there is not enough memory available.
Please close some other programs and try to start Orvane Lineavo 3 again.</translation>
    </message>
    <message>
        <source>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</source>
        <translation>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</translation>
    </message>
    <message>
        <source>Unhandled exception. Program will be closed.</source>
        <translation>Orvane Lineavo 3 must close because of an unhandled exception.</translation>
    </message>
    <message>
        <source>Sorry, but this file type is not supported. Please, try again.</source>
        <translation>Sorry, but this file type is not supported. Please, try again.</translation>
    </message>
    <message>
        <source>Sorry, but type of these files are not supported. Please, try again.</source>
        <translation>Sorry, but type of these files are not supported. Please, try again.</translation>
    </message>
    <message>
        <source>%1 is already running but does not answer. Wait until it responds, or close it, and try again.</source>
        <translation>%1 is already running but does not answer. Wait until it responds, or close it, and try again.</translation>
    </message>
    <message>
        <source>_OrvanePE</source>
        <translation>_OrvaneLN</translation>
    </message>
    <message>
        <source>The picture “%1” is damaged or incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture “%1” is too large to be opened on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file “%1” does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” is a folder, not a picture.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” is not a regular file and cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have permission to read the file “%1”.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QShortcut</name>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
</context>
<context>
    <name>TiltShiftSettings</name>
    <message>
        <source>Blur shape</source>
        <translation>Blur shape</translation>
    </message>
    <message>
        <source>Symmetric position</source>
        <translation>Symmetric position</translation>
    </message>
    <message>
        <source>Symmetric blur</source>
        <translation>Symmetric blur</translation>
    </message>
</context>
<context>
    <name>TiltShiftToolPane</name>
    <message>
        <source>Line Color</source>
        <translation>Line color</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>© Orvane Labs. All rights reserved.</source>
        <translation>© Orvane Labs. All rights reserved.</translation>
    </message>
    <message>
        <source>Perfect geometry for every photograph</source>
        <translation>Perfect geometry for every photograph</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3</source>
        <translation>Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</source>
        <translation>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>baseUIPanelWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Reset correction</source>
        <translation>Reset correction</translation>
    </message>
</context>
<context>
    <name>installerPanes</name>
    <message>
        <source>Select components to install</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finalization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standalone application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lightroom plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperture plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop CS3 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop CS4 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop CS5 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop CS6 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop CC plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 9 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 10 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 11 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 12 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 13 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 14 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 15 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop Elements 2018 plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photoshop plugin destination:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select photoshop plugin destination folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need to close %@ to continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Failed to install. Please delete the following directory: %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>You have successfully installed %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch %@ standalone application now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the product
improvement program. This can always be changed later in the preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Photoshop plugin destination must be a full folder path, starting with / or ~/: %@</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>preferences</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>preferencesDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language :</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Background color :</translation>
    </message>
    <message>
        <source>Overlay grid size</source>
        <translation>Overlay grid size :</translation>
    </message>
    <message>
        <source>Display image size / Unit</source>
        <translation>Display image size</translation>
    </message>
    <message>
        <source>Automatically check for updates every 24h</source>
        <translation>Automatically check for updates every 24h</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the </source>
        <translation>I agree to participate anonymously in the </translation>
    </message>
    <message>
        <source>Product Improvement Program</source>
        <translation>Product Improvement Program</translation>
    </message>
    <message>
        <source>Send crash reports</source>
        <translation>Send crash reports</translation>
    </message>
</context>
<context>
    <name>settingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
</context>
</TS>
